// "Over time": the chosen account's words written, distinct words and new words (first used
// ever) per day, week, month or year (or one typed word's count), the growth of its vocabulary
// with the fitted Heaps' law, and when in the week its messages are written, from the timeline. Read on a worker thread; the counts older than the timeline are only named in a note.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QLocale>
#include <QWidget>

#include "plugin/timeline/calendar.h"

class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace lexovar {

class TOverTimePage : public QWidget {
  Q_OBJECT

 public:
  // `save` writes a picture of the widget given as PNG where the user chooses.
  TOverTimePage(std::function<QString(std::u16string_view)> translate, std::function<void(QWidget*)> save, QWidget* parent = nullptr);
  ~TOverTimePage() override;

  void SetCaptions(const QLocale& locale);
  // Reads the account's timeline again.
  void SetAccount(uint8_t protocol, const std::u16string& account);

 signals:
  void OverTimeShown();

 private:
  struct TResult;
  void Recompute();
  void Show(const TResult& result);

  std::function<QString(std::u16string_view)> FTranslate;
  QComboBox* cmbPeriod;
  QLineEdit* edTimelineWord;
  QLabel* lblUndated;
  QChartView* chartPeriods;
  QChartView* chartGrowth;
  QLabel* lblHeaps;
  QLabel* lblHours;
  QTableWidget* tblHours;
  QPushButton* btnSavePeriods;
  QPushButton* btnSaveGrowth;
  QPushButton* btnSaveHours;
  QLocale FLocale;
  // Why the timeline could not be read for the computation shown, empty when it could.
  QString FUnreadable;

  uint8_t FProtocol = 0;
  std::u16string FAccount;
  uint64_t FComputation = 0;
  std::shared_ptr<const TResult> FShown;
};

}  // namespace lexovar
