// Any bytes as settings, user patterns and a message: the cleaning either fails with its own
// error or leaves a text without punctuation, symbols, apostrophes, line breaks or any space but
// U+0020, and the word filter, the dictionary cut and the counting take every token of it.
//
// Input: the first byte's bits 0 to 2 are IgnoreQuotedLines, ApplyUserPatterns and ReplaceByFirstGroup; up to the first line feed come
// the patterns (UTF-8), separated by tabs; the rest is the message: code-page bytes, where the
// byte 0x01 and the two after it give any UTF-16 unit (lone surrogates and characters that the
// code page lacks included).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/fuzz_require.h"
#include "platform/ansi_codepage.h"
#include "platform/files.h"
#include "platform/unicode_text.h"
#include "platform/utf.h"
#include "plugin/common/error_log.h"
#include "plugin/engine/text_cleaner.h"
#include "plugin/engine/word_counting.h"
#include "plugin/store/word_store.h"

using lexovar::fuzz::Require;

namespace {

// A profile whose smiley set has codes with letters, punctuation and an empty code.
lexovar::TTextCleaner& Cleaner() {
  static lexovar::TTextCleaner* cleaner = [] {
    const std::string root = std::filesystem::temp_directory_path().string() + "/lexovar-clean-text-fuzz/";
    std::filesystem::create_directories(root + "Plugins/LexovarII");
    std::filesystem::create_directories(root + "Smilies/QIP Infium smilies");
    lexovar::WriteFileAtomically(root + "Smilies/QIP Infium smilies/_define.ini", ":),:-),;D,,*OK*\r\nab,\xCF\xCB\xCE\xD5\xCE\r\n");
    return new lexovar::TTextCleaner(root + "Plugins/LexovarII/");
  }();
  return *cleaner;
}

lexovar::TPatternList SplitPatterns(std::string_view line) {
  lexovar::TPatternList patterns;
  while (true) {
    const size_t tab = line.find('\t');
    patterns.push_back(lexovar::Utf8ToUtf16OrEmpty(line.substr(0, tab)));
    if (tab == std::string_view::npos) return patterns;
    line.remove_prefix(tab + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  lexovar::TSettings settings;
  settings.IgnoreQuotedLines = (data[0] & 1) != 0;
  settings.ApplyUserPatterns = (data[0] & 2) != 0;
  settings.ReplaceByFirstGroup = (data[0] & 4) != 0;
  settings.IgnoreShortWords = settings.IgnoreNumbers = settings.IgnoreCapitalWords = (data[0] & 8) != 0;
  settings.ShortWordLength = 3;
  const size_t lineEnd = input.find('\n');
  const lexovar::TPatternList patterns = SplitPatterns(input.substr(0, lineEnd));
  std::string message(lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1));
  std::u16string text;
  for (size_t i = 0; i < message.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(message[i]);
    if (byte == 0x01 && i + 2 < message.size()) {
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(message[i + 1]) << 8 |
                                           static_cast<unsigned char>(message[i + 2])));
      i += 2;
      continue;
    }
    text.push_back(lexovar::FromAnsiChar(byte));
  }
  text.push_back(u' ');

  try {
    Cleaner().CleanText(text, settings, &patterns);
  } catch (const lexovar::EPluginError&) {
    return 0;
  }
  for (size_t i = 0, length = 1; i < text.size(); i += length) {
    const lexovar::TCharClass type = lexovar::ClassAt(text, i, length);
    Require(type != lexovar::TCharClass::Punctuation && type != lexovar::TCharClass::Apostrophe &&
            type != lexovar::TCharClass::CarriageReturn && type != lexovar::TCharClass::LineFeed &&
            (type != lexovar::TCharClass::Space || text[i] == u' '));
  }
  lexovar::ReleaseStores();
  lexovar::CountWords(text, 2, u"fuzz", settings);
  return 0;
}
