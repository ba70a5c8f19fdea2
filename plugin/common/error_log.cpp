// The error log: one line "date time: message" CR LF per report, all of it ANSI text, in the plug-
// in folder's Errors.log.
#include "plugin/common/error_log.h"

#include "platform/ansi_codepage.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/utf.h"

namespace lexovar {

namespace {
std::string& LogPath() {
  static std::string path;
  return path;
}
}  // namespace

void SetErrorLogPath(std::string path) { LogPath() = std::move(path); }

const std::string& ErrorLogPath() { return LogPath(); }

void ReportError(std::u16string_view message, bool logToFile) {
  if (!logToFile) throw EPluginError(Utf16ToUtf8(message));
  if (LogPath().empty()) return;
  // The date and time are locale text like the message: the whole line goes to the code page.
  std::string line;
  AppendAnsi(LocalDateTimeText() + u": ", line);
  AppendAnsi(message, line);
  line += "\r\n";
  AppendToFile(LogPath(), line);
}

void ReportError(std::string_view utf8Message) { ReportError(Utf8ToUtf16OrEmpty(utf8Message)); }

void ReportErrorQuietly(std::u16string_view message) noexcept {
  try {
    ReportError(message);
  } catch (...) {
    // The log itself failed; there is nowhere left to say so.
  }
}

void ReportErrorQuietly(std::string_view utf8Message) noexcept {
  try {
    ReportError(utf8Message);
  } catch (...) {
  }
}

}  // namespace lexovar
