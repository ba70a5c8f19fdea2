// CleanText.
#include "plugin/engine/text_cleaner.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <array>
#include <string_view>

#include "platform/ansi_codepage.h"
#include "platform/utf.h"
#include "plugin/common/error_log.h"
#include "plugin/engine/text_scans.h"
#include "plugin/engine/user_pattern.h"
#include "plugin/engine/utf8_to_ansi.h"

namespace lexovar {

namespace {

// Each of these goes wherever it stands, so removing them all in one pass gives the same text as
// removing them one after another.
constexpr std::u16string_view Punctuation =
    u".,/\\+*=()[]{}<>\":;!?@#$\u00A3%^&`'~\u2116_\u00A7\u00B0\u00A9\u00AE|\u00AB\u00BB";
constexpr std::array<std::u16string_view, 3> DashSequences = {u" - ", u" \u2013 ", u" \u2014 "};

enum class TByteAction : unsigned char { Keep, Drop, Space };
using TByteActions = std::array<TByteAction, 256>;

// The bytes that the dashes and the line breaks are made of, one bit each (upper-cased), so that
// the punctuation pass can tell which of those steps can find anything.
using TByteMarks = std::array<uint8_t, 256>;

struct TLiteralTables {
  TByteActions Punctuation{};
  TByteActions LineBreaks{};
  TByteMarks Marks{};
  uint8_t LineBreakMarks = 0;
  std::array<TAnsiLiteral, 3> Dashes;
  std::array<uint8_t, 3> DashMarks{};
};

// Marks every byte that the case-insensitive comparison takes for `character`.
void MarkByte(TByteActions& actions, char16_t character, TByteAction action) {
  const unsigned char* upper = AnsiUpperTable();
  unsigned char target = upper[static_cast<unsigned char>(ToAnsiChar(character))];
  for (int byte = 0; byte < 256; ++byte) {
    if (upper[byte] == target) actions[byte] = action;
  }
}

// The marks of the bytes whose upper case is in `upperBytes`; new upper bytes get the next free bit.
uint8_t MarksOf(const TByteSet& upperBytes, TLiteralTables& tables, std::array<uint8_t, 256>& bitOfUpper, uint8_t& nextBit) {
  const unsigned char* upper = AnsiUpperTable();
  uint8_t marks = 0;
  for (int byte = 0; byte < 256; ++byte) {
    if (!upperBytes[upper[byte]]) continue;
    if (bitOfUpper[upper[byte]] == 0) {
      bitOfUpper[upper[byte]] = nextBit;
      nextBit = static_cast<uint8_t>(nextBit << 1);
    }
    tables.Marks[byte] |= bitOfUpper[upper[byte]];
    marks |= bitOfUpper[upper[byte]];
  }
  return marks;
}

TLiteralTables BuildLiteralTables() {
  TLiteralTables tables;
  for (char16_t character : Punctuation) MarkByte(tables.Punctuation, character, TByteAction::Drop);
  MarkByte(tables.LineBreaks, u'\r', TByteAction::Space);
  MarkByte(tables.LineBreaks, u'\n', TByteAction::Drop);
  std::array<uint8_t, 256> bitOfUpper{};
  uint8_t nextBit = 1;
  TByteSet lineBreakBytes;
  for (int byte = 0; byte < 256; ++byte) {
    if (tables.LineBreaks[byte] != TByteAction::Keep) lineBreakBytes.set(AnsiUpperTable()[byte]);
  }
  tables.LineBreakMarks = MarksOf(lineBreakBytes, tables, bitOfUpper, nextBit);
  for (size_t i = 0; i < DashSequences.size(); ++i) {
    tables.Dashes[i] = TAnsiLiteral::From(DashSequences[i]);
    tables.DashMarks[i] = MarksOf(tables.Dashes[i].Bytes, tables, bitOfUpper, nextBit);
  }
  // Eight bits hold the few distinct bytes of three dashes and two line breaks.
  assert(nextBit != 0);
  return tables;
}

const TLiteralTables& LiteralTables() {
  static const TLiteralTables tables = BuildLiteralTables();
  return tables;
}

// Applies the actions; returns the marks of the bytes that are left.
uint8_t ApplyByteActions(std::string& text, const TByteActions& actions, const TByteMarks& marks) {
  // Through plain pointers: the writes through a char pointer would otherwise make the compiler
  // reload the string's fields for every byte.
  char* const data = text.data();
  const size_t size = text.size();
  size_t length = 0;
  uint8_t seen = 0;
  for (size_t i = 0; i < size; ++i) {
    const TByteAction action = actions[static_cast<unsigned char>(data[i])];
    if (action == TByteAction::Drop) continue;
    const char kept = action == TByteAction::Space ? ' ' : data[i];
    seen |= marks[static_cast<unsigned char>(kept)];
    data[length++] = kept;
  }
  text.resize(length);
  return seen;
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
  if (settings.IgnoreQuotedLines) RemoveQuotedLines(text);
  bool patternsMatched = false;
  if (settings.ApplyUserPatterns && patterns != nullptr) {
    UsePatterns(*patterns);
    patternsMatched = ApplyPatterns(text, settings.ReplaceByFirstGroup);
  }
  if (FSmileys.Refresh()) FSmileyRemover.SetCodes(FSmileys.Codes());
  FAnsiText.clear();
  if (patternsMatched) {
    ToAnsiWithoutSmiliesAndLinks(FSubject, [this](const std::string& utf8) { AppendAnsiOfUtf8(utf8, FAnsiText); });
  } else {
    ToAnsiWithoutSmiliesAndLinks(text, [this](const std::u16string& utf16) { AppendAnsi(utf16, FAnsiText); });
  }
  RemovePunctuationAndLineBreaks(FAnsiText);
  static const std::array<char16_t, 256> fromAnsi = [] {
    std::array<char16_t, 256> units{};
    for (int byte = 0; byte < 256; ++byte) units[byte] = FromAnsiChar(static_cast<unsigned char>(byte));
    return units;
  }();
  text.resize(FAnsiText.size());
  for (size_t i = 0; i < FAnsiText.size(); ++i) text[i] = fromAnsi[static_cast<unsigned char>(FAnsiText[i])];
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

bool TTextCleaner::ApplyPatterns(const std::u16string& text, bool specialReplacement) {
  if (FPatterns.empty()) return false;
  const std::string_view templateText = specialReplacement ? "$1" : " ";
  FSubject.clear();
  AppendUtf8(text, FSubject);
  // The growth is measured over the whole chain, so that many patterns cannot each add the most.
  const size_t resultLimit = FSubject.size() + PatternGrowthLimit;
  // Most texts match none of the user's patterns: they then go on from their UTF-16 form, whose
  // way to the code page is shorter than that of UTF-8.
  bool matched = false;
  for (const auto& entry : FPatterns) {
    if (!entry->Pattern) throw EPluginError(entry->Error);
    if (!ReplaceAllMatches(FSubject, *entry->Pattern, templateText, FReplaced, resultLimit)) continue;
    matched = true;
    FSubject.swap(FReplaced);
  }
  return matched;
}

template <typename Text, typename AppendAnsiOf>
void TTextCleaner::ToAnsiWithoutSmiliesAndLinks(Text& text, AppendAnsiOf&& appendAnsiOf) {
  // The smiley step is the first to pass the text through the code page; without codes the links
  // are found in the text as it came, before a character gets its code page's stand-in. Links are
  // found alike in UTF-16 and UTF-8: their prefixes and ends are ASCII, which no UTF-8 sequence
  // of another character contains.
  if (FSmileys.Codes().empty()) {
    RemoveLinks(text);
    appendAnsiOf(text);
    return;
  }
  appendAnsiOf(text);
  RemoveLinks(FAnsiText, FSmileyRemover.Remove(FAnsiText));
}

void TTextCleaner::RemovePunctuationAndLineBreaks(std::string& ansiText) const {
  const TLiteralTables& tables = LiteralTables();
  // The dashes go before the line breaks turn into spaces: ‘word -\r\n’ keeps its dash.
  const uint8_t seen = ApplyByteActions(ansiText, tables.Punctuation, tables.Marks);
  for (size_t i = 0; i < tables.Dashes.size(); ++i) {
    // A dash whose bytes do not all occur cannot occur.
    if ((seen & tables.DashMarks[i]) == tables.DashMarks[i]) ReplaceLiteral(ansiText, tables.Dashes[i].UpperBytes, " ");
  }
  if ((seen & tables.LineBreakMarks) != 0) ApplyByteActions(ansiText, tables.LineBreaks, tables.Marks);
}

}  // namespace lexovar
