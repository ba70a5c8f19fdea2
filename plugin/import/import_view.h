// What an import run shows and how it lets the user's window work while it runs. The import
// window implements it with its controls; a run without a window may ignore most of it.
#pragma once

#include <string_view>

namespace lexovar {

class IImportView {
 public:
  // The path line (edPath).
  virtual void ShowPath(std::u16string_view text) = 0;
  // A new line at the end of the log.
  virtual void AddLogLine(std::u16string_view text) = 0;
  // Text appended to the last line of the log, which is then complete as `wholeLine`.
  virtual void FinishLogLine(std::u16string_view ending, std::u16string_view wholeLine) = 0;
  // The progress bar, 0 to ProgressMax.
  virtual void ShowProgress(int position) = 0;
  // The decoder library is missing: `text` names it.
  virtual void ShowDecoderMissing(std::u16string_view text) = 0;
  // Hands control to the message loop until no message is pending (Cancel may be clicked).
  virtual void LetMessagesRun() = 0;

 protected:
  ~IImportView() = default;
};

}  // namespace lexovar
