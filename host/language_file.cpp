// The host's language as the profile keeps it: one line, "English" or "Russian".
#include "host/language_file.h"

#include <stdexcept>

#include "platform/record_lines.h"
#include "platform/files.h"
#include "platform/utf.h"

namespace lexovar::host {

// Each line must name a known language, so with several lines the last one wins. An unknown name
// throws out of the callback. Whatever ReadRecordFile returns is appended to the caller's
// problems.
HostLanguage LoadLanguage(const std::string& path, std::vector<std::string>& problems) {
  HostLanguage language = HostLanguage::English;
  auto found = ReadRecordFile(path, [&](std::string_view line) {
    const auto known = LanguageFromName(Utf8ToUtf16OrEmpty(line));
    if (!known) throw std::invalid_argument("unknown language \"" + std::string(line) + "\"");
    language = *known;
  });
  problems.insert(problems.end(), found.begin(), found.end());
  return language;
}

// The profile's folder is created first, so a new profile can take the file. The one line ends
// with a newline.
void SaveLanguage(const std::string& path, HostLanguage language) {
  CreateDirectories(FolderOf(path));
  WriteFileAtomically(path, Utf16ToUtf8(LanguageName(language)) + "\n");
}

}  // namespace lexovar::host
