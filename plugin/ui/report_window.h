// The report's window, opened by the plug-in's "Report…": the period the report is limited to
// (all time unless another is chosen, with the statistics and insights windows' chooser) and the
// button that asks where to write it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "plugin/ui/plugin_window.h"

class QLabel;
class QPushButton;

namespace lexovar {

class TPeriodChooser;

class TReportForm : public TPluginWindow {
  Q_OBJECT

 public:
  // The chosen period's first and last day (none: all time); true when the report was written,
  // which closes the window. The window is the owner of the dialogs it asks.
  using TWrite = std::function<bool(QWidget* owner, std::optional<std::pair<int32_t, int32_t>> days)>;
  TReportForm(const std::function<std::u16string(std::u16string_view)>& translate, std::function<void(QWidget*)> onClosed,
              TWrite write);

  void SetCancelCaption(const QString& cancel);

 private:
  TWrite FWrite;
  QLabel* lblPeriod;
  TPeriodChooser* pcPeriod;
  QPushButton* btnWrite;
  QPushButton* btnCancel;
};

}  // namespace lexovar
