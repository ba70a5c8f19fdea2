// The period a window's figures are limited to: all time, this year, the last 30 days, or from
// one date to another (two date fields shown only then). Days are counted from 1970-01-01.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include <QWidget>

class QComboBox;
class QDateEdit;

namespace lexovar {

class TPeriodChooser : public QWidget {
  Q_OBJECT

 public:
  explicit TPeriodChooser(QWidget* parent = nullptr);

  void SetCaptions(const std::function<QString(std::u16string_view)>& translate);
  // The first and last day, both included; none for all time.
  std::optional<std::pair<int32_t, int32_t>> Days() const;

 signals:
  // The user chose another period or finished editing a date.
  void PeriodChanged();

 private:
  QComboBox* cmbPeriodSpan;
  QDateEdit* edPeriodFrom;
  QDateEdit* edPeriodTo;
};

}  // namespace lexovar
