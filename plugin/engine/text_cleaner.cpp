#include "plugin/engine/text_cleaner.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/ansi_codepage.h"
#include "platform/utf.h"
#include "plugin/common/error_log.h"
#include "plugin/engine/text_scans.h"
#include "plugin/engine/user_pattern.h"

namespace lexovar {

namespace {

// Removed one after another in the original; as each removes a single character wherever it
// stands, removing them all in one pass gives the same text.
constexpr std::u16string_view Punctuation =
    u".,/\\+*=()[]{}<>\":;!?@#$\u00A3%^&`'~\u2116_\u00A7\u00B0\u00A9\u00AE|\u00AB\u00BB";
constexpr std::array<std::u16string_view, 3> DashSequences = {u" - ", u" \u2013 ", u" \u2014 "};

enum class TByteAction : unsigned char { Keep, Drop, Space };
using TByteActions = std::array<TByteAction, 256>;

struct TLiteralTables {
  TByteActions Punctuation{};
  TByteActions LineBreaks{};
  TByteSet LineBreakBytes;
  std::array<TAnsiLiteral, 3> Dashes;
};

// Marks every byte that the case-insensitive comparison takes for `character`.
void MarkByte(TByteActions& actions, char16_t character, TByteAction action) {
  const unsigned char* upper = AnsiUpperTable();
  unsigned char target = upper[static_cast<unsigned char>(ToAnsiChar(character))];
  for (int byte = 0; byte < 256; ++byte) {
    if (upper[byte] == target) actions[byte] = action;
  }
}

TLiteralTables BuildLiteralTables() {
  TLiteralTables tables;
  for (char16_t character : Punctuation) MarkByte(tables.Punctuation, character, TByteAction::Drop);
  MarkByte(tables.LineBreaks, u'\r', TByteAction::Space);
  MarkByte(tables.LineBreaks, u'\n', TByteAction::Drop);
  for (int byte = 0; byte < 256; ++byte) tables.LineBreakBytes.set(byte, tables.LineBreaks[byte] != TByteAction::Keep);
  for (size_t i = 0; i < DashSequences.size(); ++i) tables.Dashes[i] = TAnsiLiteral::From(DashSequences[i]);
  return tables;
}

const TLiteralTables& LiteralTables() {
  static const TLiteralTables tables = BuildLiteralTables();
  return tables;
}

void ApplyByteActions(std::string& text, const TByteActions& actions) {
  size_t kept = 0;
  for (char c : text) {
    switch (actions[static_cast<unsigned char>(c)]) {
      case TByteAction::Keep: text[kept++] = c; break;
      case TByteAction::Space: text[kept++] = ' '; break;
      case TByteAction::Drop: break;
    }
  }
  text.resize(kept);
}

}  // namespace

struct TTextCleaner::TPatternEntry {
  std::u16string Line;
  std::unique_ptr<TCompiledPattern> Pattern;
  std::string Error;  // why the line did not compile, raised each time its turn comes
};

TTextCleaner::TTextCleaner(const std::string& pluginFolder) : FSmileys(pluginFolder) {}

TTextCleaner::~TTextCleaner() = default;

void TTextCleaner::CleanText(std::u16string& text, const TSettings& settings, const TPatternList* patterns) {
  if (settings.Bool7) RemoveQuotedLines(text);
  if (settings.Bool8 && patterns != nullptr) {
    UsePatterns(*patterns);
    ApplyPatterns(text, settings.Bool9);
  }
  if (FSmileys.Refresh()) {
    FSmileyCodes.clear();
    for (const std::u16string& code : FSmileys.Codes()) FSmileyCodes.push_back(TAnsiLiteral::From(code));
  }
  FAnsiText.clear();
  // The smiley step is the first to pass the text through the code page; without codes the links
  // are found in the text as it came, before a character gets its code page's stand-in.
  if (FSmileyCodes.empty()) {
    RemoveLinks(text);
    AppendAnsi(text, FAnsiText);
  } else {
    AppendAnsi(text, FAnsiText);
    RemoveSmilies(FAnsiText);
    RemoveLinks(FAnsiText);
  }
  RemovePunctuationAndLineBreaks(FAnsiText);
  text.resize(FAnsiText.size());
  for (size_t i = 0; i < FAnsiText.size(); ++i) text[i] = FromAnsiChar(static_cast<unsigned char>(FAnsiText[i]));
}

void TTextCleaner::UsePatterns(const TPatternList& patterns) {
  if (patterns == FPatternLines) return;
  std::vector<std::unique_ptr<TPatternEntry>> entries;
  for (const std::u16string& line : patterns) {
    // An empty pattern matches everywhere and would cut every word into letters.
    if (line.empty()) continue;
    auto reusable = std::find_if(FPatterns.begin(), FPatterns.end(),
                                 [&line](const auto& entry) { return entry && entry->Line == line; });
    if (reusable != FPatterns.end()) {
      entries.push_back(std::move(*reusable));
      continue;
    }
    auto entry = std::make_unique<TPatternEntry>();
    entry->Line = line;
    try {
      entry->Pattern = std::make_unique<TCompiledPattern>(Utf16ToUtf8(line));
    } catch (const EPluginError& error) {
      entry->Error = error.what();
    }
    entries.push_back(std::move(entry));
  }
  FPatterns = std::move(entries);
  FPatternLines = patterns;
}

void TTextCleaner::ApplyPatterns(std::u16string& text, bool specialReplacement) {
  if (FPatterns.empty()) return;
  const std::string_view templateText = specialReplacement ? "$1" : " ";
  FSubject.clear();
  AppendUtf8(text, FSubject);
  for (const auto& entry : FPatterns) {
    if (!entry->Pattern) throw EPluginError(entry->Error);
    ReplaceAllMatches(FSubject, *entry->Pattern, templateText, FReplaced);
    FSubject.swap(FReplaced);
  }
  text = Utf8ToUtf16OrEmpty(FSubject);
}

void TTextCleaner::RemoveSmilies(std::string& ansiText) const {
  // Removing only shrinks the text, so the bytes seen before the first removal still rule out
  // every code that cannot occur.
  const TByteSet textBytes = UpperBytesOf(ansiText);
  for (const TAnsiLiteral& code : FSmileyCodes) {
    if (code.CanOccurIn(textBytes)) ReplaceLiteral(ansiText, code.UpperBytes, {});
  }
}

void TTextCleaner::RemovePunctuationAndLineBreaks(std::string& ansiText) const {
  const TLiteralTables& tables = LiteralTables();
  ApplyByteActions(ansiText, tables.Punctuation);
  // The dashes go before the line breaks turn into spaces: ‘word -\r\n’ keeps its dash.
  const TByteSet textBytes = UpperBytesOf(ansiText);
  for (const TAnsiLiteral& dash : tables.Dashes) {
    if (dash.CanOccurIn(textBytes)) ReplaceLiteral(ansiText, dash.UpperBytes, " ");
  }
  if ((textBytes & tables.LineBreakBytes).any()) ApplyByteActions(ansiText, tables.LineBreaks);
}

}  // namespace lexovar
