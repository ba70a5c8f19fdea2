// The report's window.
#include "plugin/ui/report_window.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "plugin/ui/period_chooser.h"

namespace lexovar {

TReportForm::TReportForm(const std::function<std::u16string(std::u16string_view)>& translate, std::function<void(QWidget*)> onClosed,
                         TWrite write)
    : TPluginWindow(std::move(onClosed)),
      FWrite(std::move(write)),
      lblPeriod(new QLabel(this)),
      pcPeriod(new TPeriodChooser(this)),
      btnWrite(new QPushButton(this)),
      btnCancel(new QPushButton(this)) {
  // Turns a text id into a QString through the caller's translate, which is captured by reference
  // and so lives only as long as the caller's argument.
  auto text = [&translate](std::u16string_view id) { return QString::fromStdU16String(translate(id)); };
  lblPeriod->setObjectName(QStringLiteral("lblPeriod"));
  pcPeriod->setObjectName(QStringLiteral("pcPeriod"));
  btnWrite->setObjectName(QStringLiteral("btnWrite"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  lblPeriod->setText(text(u"ReportPeriodLbl"));
  // The label's mnemonic moves the focus to the period chooser.
  lblPeriod->setBuddy(pcPeriod);
  pcPeriod->SetCaptions(text);
  btnWrite->setText(text(u"ReportWrite"));
  SetDefaultButton(btnWrite);
  connect(btnWrite, &QPushButton::clicked, this, [this] {
    // A false result keeps the window open, so after a failed write or a dismissed file dialog
    // another period or file can be tried.
    if (FWrite(this, pcPeriod->Days())) close();
  });
  // Cancel goes through close(), so the closing callback runs just as for the close box or Escape.
  connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);

  auto* period = new QHBoxLayout;
  period->addWidget(lblPeriod);
  period->addWidget(pcPeriod, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnWrite);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  // The window follows its controls: wider while the two dates of "from – to" are shown.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(period);
  layout->addLayout(buttons);
  // Focus starts on the period, so Enter goes straight to the default Write button unless the
  // chooser takes it.
  pcPeriod->setFocus();
}

// The cancel caption comes from the caller, not from translate.
void TReportForm::SetCancelCaption(const QString& cancel) { btnCancel->setText(cancel); }

}  // namespace lexovar
