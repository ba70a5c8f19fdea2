// A spin edit that takes any typed text: the windows read the text themselves (a text that is not
// an integer has a meaning of its own there), so nothing is validated or corrected while typing.
#include "plugin/ui/spin_edit.h"

#include <algorithm>

#include <QKeyEvent>
#include <QLineEdit>

#include "plugin/common/texts.h"

namespace lexovar {

TSpinEdit::TSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
  setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
  SetValue(0);
}

void TSpinEdit::SetRange(int32_t minimum, int32_t maximum) {
  FMinimum = minimum;
  FMaximum = std::max(minimum, maximum);
}

bool TSpinEdit::HasIntegerText() const {
  int32_t value = 0;
  return ParseInt32(Text().toStdU16String(), value);
}

int32_t TSpinEdit::Value(int32_t fallback) const {
  int32_t value = fallback;
  return ParseInt32(Text().toStdU16String(), value) ? value : fallback;
}

void TSpinEdit::SetValue(int32_t value) {
  SetText(QString::number(value));
}

QString TSpinEdit::Text() const {
  return lineEdit()->text();
}

void TSpinEdit::SetText(const QString& text) {
  lineEdit()->setText(text);
}

int32_t TSpinEdit::Clamped(int64_t value) const {
  return static_cast<int32_t>(std::clamp<int64_t>(value, FMinimum, FMaximum));
}

void TSpinEdit::stepBy(int steps) {
  SetValue(Clamped(int64_t{Value(FMinimum)} + steps));
  lineEdit()->selectAll();
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const {
  int32_t value = Value(FMinimum);
  StepEnabled enabled = StepNone;
  if (value < FMaximum) enabled |= StepUpEnabled;
  if (value > FMinimum) enabled |= StepDownEnabled;
  return enabled;
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
  emit KeyDown(event->key());
  QAbstractSpinBox::keyPressEvent(event);
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
  if (FClampOnFocusLost) SetValue(Clamped(Value(FMinimum)));
  QAbstractSpinBox::focusOutEvent(event);
}

}  // namespace lexovar
