// A spin edit that takes any typed text: the windows read the text themselves (a text that is not
// an integer has a meaning of its own there), so nothing is validated or corrected while typing.
#pragma once

#include <cstdint>

#include <QAbstractSpinBox>
#include <QString>

namespace lexovar {

class TSpinEdit : public QAbstractSpinBox {
  Q_OBJECT

 public:
  explicit TSpinEdit(QWidget* parent = nullptr);

  // Bounds of the arrows (and of the clamp on focus loss); typed text may lie outside them.
  void SetRange(int32_t minimum, int32_t maximum);
  int32_t Minimum() const { return FMinimum; }
  int32_t Maximum() const { return FMaximum; }

  // The text read as a 32-bit integer; fallback when it is not one.
  int32_t Value(int32_t fallback) const;
  // True when the text reads as a 32-bit integer.
  bool HasIntegerText() const;
  void SetValue(int32_t value);
  QString Text() const;
  void SetText(const QString& text);

  // When set, leaving the edit puts its value within the bounds (a text that is not an integer
  // becomes the minimum).
  void SetClampOnFocusLost(bool clamp) { FClampOnFocusLost = clamp; }

  void stepBy(int steps) override;

 signals:
  // Every key pressed in the edit, before the edit handles it.
  void KeyDown(int key);

 protected:
  StepEnabled stepEnabled() const override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  int32_t Clamped(int64_t value) const;

  int32_t FMinimum = 0;
  int32_t FMaximum = 100;
  bool FClampOnFocusLost = false;
};

}  // namespace lexovar
