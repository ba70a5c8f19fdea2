// An import view that shows nothing: the benchmarks time the import alone.
#pragma once

#include "plugin/import/import_run.h"

namespace lexovar::bench {

class TSilentView : public IImportView {
 public:
  void ShowPath(std::u16string_view) override {}
  void AddLogLine(std::u16string_view) override {}
  void FinishLogLine(std::u16string_view, std::u16string_view) override {}
  void ShowProgress(int) override {}
  void ShowDecoderMissing(std::u16string_view) override {}
  void LetMessagesRun() override {}
};

}  // namespace lexovar::bench
