// The period chooser.
#include "plugin/ui/period_chooser.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDateEdit>

#include "plugin/timeline/calendar.h"

namespace lexovar {

namespace {

// The order matches both the combo box's items and PeriodNames: an item's index is its
// PeriodIndex.
enum PeriodIndex { AllTime, ThisYear, Last30Days, FromTo };
constexpr std::u16string_view PeriodNames[] = {u"PeriodAll", u"PeriodThisYear", u"PeriodLast30", u"PeriodFromTo"};

// The day number counts from 1970-01-01, which is day 0, so 1970-01-02 is day 1.
int32_t DayOfDate(const QDate& date) { return static_cast<int32_t>(date.toJulianDay() - QDate(1970, 1, 1).toJulianDay()); }

}  // namespace

TPeriodChooser::TPeriodChooser(QWidget* parent)
    : QWidget(parent), cmbPeriodSpan(new QComboBox(this)), edPeriodFrom(new QDateEdit(this)), edPeriodTo(new QDateEdit(this)) {
  cmbPeriodSpan->setObjectName(QStringLiteral("cmbPeriodSpan"));
  edPeriodFrom->setObjectName(QStringLiteral("edPeriodFrom"));
  edPeriodTo->setObjectName(QStringLiteral("edPeriodTo"));
  // The items start with empty texts; SetCaptions fills them in later by index.
  cmbPeriodSpan->addItems(QStringList(static_cast<qsizetype>(std::size(PeriodNames)), QString()));
  const QDate today = QDate::currentDate();
  for (QDateEdit* edit : {edPeriodFrom, edPeriodTo}) {
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    edit->setDate(today);
    edit->hide();
    connect(edit, &QDateEdit::editingFinished, this, &TPeriodChooser::PeriodChanged);
  }
  // From-to starts as this year so far: the start field is set to 1 January, and the end field
  // keeps today.
  edPeriodFrom->setDate(QDate(today.year(), 1, 1));
  // The end follows the start forward: no period ends before it begins.
  connect(edPeriodFrom, &QDateEdit::dateChanged, edPeriodTo, &QDateEdit::setMinimumDate);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(edPeriodFrom);
  layout->addWidget(edPeriodTo);
  layout->addWidget(cmbPeriodSpan);
  // Focus given to the chooser goes to the combo box.
  setFocusProxy(cmbPeriodSpan);
  // activated fires only on the user's choice, so the date fields are shown only while from-to is
  // chosen, and the owner is told of the change.
  connect(cmbPeriodSpan, &QComboBox::activated, this, [this] {
    const bool fromTo = cmbPeriodSpan->currentIndex() == FromTo;
    edPeriodFrom->setVisible(fromTo);
    edPeriodTo->setVisible(fromTo);
    emit PeriodChanged();
  });
}

void TPeriodChooser::SetCaptions(const std::function<QString(std::u16string_view)>& translate) {
  // The item's index picks its id from PeriodNames, so the texts follow the PeriodIndex order.
  for (int period = 0; period < cmbPeriodSpan->count(); ++period) cmbPeriodSpan->setItemText(period, translate(PeriodNames[period]));
}

std::optional<std::pair<int32_t, int32_t>> TPeriodChooser::Days() const {
  const int32_t today = DayOf(WallClockNow());
  switch (cmbPeriodSpan->currentIndex()) {
    case ThisYear:
      return std::pair{PeriodStart(today, TPeriodKind::Year), today};
    case Last30Days:
      // Both ends are included, so today - 29 .. today spans 30 days; for example, day 20000 gives
      // 19971..20000.
      return std::pair{today - 29, today};
    case FromTo:
      // The dates are read as they are in the edits when this runs.
      return std::pair{DayOfDate(edPeriodFrom->date()), DayOfDate(edPeriodTo->date())};
    // Covers all time, and also the case of no current item (index -1): neither limits the days.
    default:
      return std::nullopt;
  }
}

}  // namespace lexovar
