// The error log: one line "date time: message" CR LF per report, all of it ANSI text, in the plug-in
// folder's Errors.log. Failures that the plug-in notes and goes on from end up here.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace lexovar {

// The plug-in's own exception kind.
class EPluginError : public std::runtime_error {
 public:
  explicit EPluginError(const std::string& message) : std::runtime_error(message) {}
};

// Set on message 1: FFolder + "Errors.log". Empty means "nowhere to write": reports are dropped.
void SetErrorLogPath(std::string path);
const std::string& ErrorLogPath();

// Appends one log line (logToFile, every caller in the system) or throws EPluginError.
// A log that cannot be written throws std::runtime_error naming the file.
void ReportError(std::u16string_view message, bool logToFile = true);
// The same for UTF-8 messages (exception texts).
void ReportError(std::string_view utf8Message);
// ReportError that never throws: for places that must go on whatever happens to the log.
void ReportErrorQuietly(std::u16string_view message) noexcept;
void ReportErrorQuietly(std::string_view utf8Message) noexcept;

}  // namespace lexovar
