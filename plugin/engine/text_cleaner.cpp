// CleanText.
#include "plugin/engine/text_cleaner.h"

#include <algorithm>
#include <string_view>

#include "platform/unicode_text.h"
#include "plugin/common/error_log.h"
#include "plugin/engine/text_scans.h"
#include "plugin/engine/user_pattern.h"

namespace lexovar {

namespace {

int HeldDepth = 0;        // of TSmileyCodesHeld
uint64_t HoldNumber = 0;  // of the latest outermost TSmileyCodesHeld

// What the steps after the punctuation look for.
struct TSeen {
  bool Hyphen = false;
  bool LineBreak = false;
};

// Punctuation, symbols, pictographs and apostrophes go; a run of them with a letter on both sides
// becomes one space instead (‘yes,no’), unless it is only apostrophes (‘don't’). Every space of
// any kind but the line breaks becomes U+0020.
TSeen SeparateAtPunctuation(std::u16string& text) {
  char16_t* const data = text.data();
  const std::u16string_view view(text);
  const size_t size = text.size();
  TSeen seen;
  size_t kept = 0;
  size_t i = 0;
  bool afterLetter = false;  // whether the last character kept is a letter
  const uint8_t* const classes = UnitClassTable();
  while (i < size) {
    // Letters, digits and spaces of the first 65,536 characters, nearly every unit, without
    // a call or a store to memory.
    const char16_t unit = data[i];
    const TCharClass type = ClassIn(classes, unit);
    if (type == TCharClass::Letter || type == TCharClass::Other) {
      data[kept++] = unit;
      afterLetter = type == TCharClass::Letter;
      seen.Hyphen |= unit == u'-';
      ++i;
      continue;
    }
    if (type == TCharClass::Space || type == TCharClass::CarriageReturn || type == TCharClass::LineFeed) {
      const bool lineBreak = type != TCharClass::Space;
      data[kept++] = lineBreak ? unit : u' ';
      seen.LineBreak |= lineBreak;
      afterLetter = false;
      ++i;
      continue;
    }
    size_t length = 1;
    TCharClass character = type == TCharClass::HighSurrogate ? ClassAt(view, i, length) : type;
    // A joiner inside a word is part of it; after a pictograph it is part of the pictograph.
    if (character == TCharClass::Joiner && afterLetter) character = TCharClass::Letter;
    if (character == TCharClass::Letter || character == TCharClass::Other) {
      data[kept++] = data[i];
      if (length == 2) data[kept++] = data[i + 1];
      afterLetter = character == TCharClass::Letter;
      i += length;
      continue;
    }
    bool onlyApostrophes = true;
    size_t end = i;
    while (end < size) {
      TCharClass next = ClassIn(classes, data[end]);
      length = 1;
      if (next == TCharClass::HighSurrogate) next = ClassAt(view, end, length);
      if (next != TCharClass::Punctuation && next != TCharClass::Apostrophe && next != TCharClass::Joiner) break;
      onlyApostrophes &= next == TCharClass::Apostrophe;
      end += length;
    }
    if (afterLetter && !onlyApostrophes && end < size &&
        (ClassIn(classes, data[end]) == TCharClass::Letter || IsLetterAt(view, end))) {
      data[kept++] = u' ';
      afterLetter = false;
    }
    i = end;
  }
  text.resize(kept);
  return seen;
}

// A hyphen-minus between two spaces is a dash, not a word: each such ‘ - ’ from the left becomes
// one space, and the scan goes on after it (‘ - - ’ keeps its second dash).
void RemoveLoneDashes(std::u16string& text) {
  constexpr std::u16string_view Dash = u" - ";
  size_t found = text.find(Dash);
  if (found == std::u16string::npos) return;
  size_t kept = found;
  size_t i = found;
  while (i < text.size()) {
    if (text.compare(i, Dash.size(), Dash) == 0) {
      text[kept++] = u' ';
      i += Dash.size();
      continue;
    }
    text[kept++] = text[i++];
  }
  text.resize(kept);
}

// A carriage return becomes a space and takes the line feed after it along; a line feed alone is
// a space too.
void SeparateAtLineBreaks(std::u16string& text) {
  char16_t* const data = text.data();
  const size_t size = text.size();
  size_t kept = 0;
  bool afterCarriageReturn = false;
  for (size_t i = 0; i < size; ++i) {
    const char16_t unit = data[i];
    if (unit == u'\n' && afterCarriageReturn) {
      afterCarriageReturn = false;
      continue;
    }
    afterCarriageReturn = unit == u'\r';
    data[kept++] = unit == u'\r' || unit == u'\n' ? u' ' : unit;
  }
  text.resize(kept);
}

}  // namespace

struct TTextCleaner::TPatternEntry {
  std::u16string Line;
  std::unique_ptr<TCompiledPattern> Pattern;
  std::string Error;  // why the line did not compile, raised each time its turn comes
};

TSmileyCodesHeld::TSmileyCodesHeld() {
  if (HeldDepth++ == 0) ++HoldNumber;
}

TSmileyCodesHeld::~TSmileyCodesHeld() { --HeldDepth; }

TTextCleaner::TTextCleaner(const std::string& pluginFolder) : FSmileys(pluginFolder) {}

TTextCleaner::~TTextCleaner() = default;

void TTextCleaner::CleanText(std::u16string& text, const TSettings& settings, const TPatternList* patterns) {
  if (settings.IgnoreQuotedLines) RemoveQuotedLines(text);
  if (settings.ApplyUserPatterns && patterns != nullptr) {
    UsePatterns(*patterns);
    ApplyPatterns(text, settings.ReplaceByFirstGroup);
  }
  if (HeldDepth == 0 || FSmileysReadInHold != HoldNumber) {
    if (FSmileys.Refresh()) FSmileyRemover.SetCodes(FSmileys.Codes());
    FSmileysReadInHold = HeldDepth > 0 ? HoldNumber : 0;
  }
  RemoveLinks(text, FSmileyRemover.Remove(text));
  const TSeen seen = SeparateAtPunctuation(text);
  // The dashes go before the line breaks turn into spaces: ‘word -\r\n’ keeps its dash.
  if (seen.Hyphen) RemoveLoneDashes(text);
  if (seen.LineBreak) SeparateAtLineBreaks(text);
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
      entry->Pattern = std::make_unique<TCompiledPattern>(line);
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
  const std::u16string_view templateText = specialReplacement ? u"$1" : u" ";
  // The patterns see a lone surrogate as U+FFFD; nearly every text has none and is matched
  // where it stands.
  std::u16string_view subject = text;
  TUtf16Measure measure = MeasureUtf16(text);
  if (measure.Surrogates > 0 && HasLoneSurrogate(text)) {
    AssignWellFormed(text, FSubject);
    subject = FSubject;
    measure = MeasureUtf16(subject);
  }
  // The growth is measured over the whole chain, so that many patterns cannot each add the most.
  const size_t resultLimit = measure.Utf8Bytes + PatternGrowthLimit;
  bool matched = false;
  for (const auto& entry : FPatterns) {
    if (!entry->Pattern) throw EPluginError(entry->Error);
    if (!ReplaceAllMatches(subject, *entry->Pattern, templateText, FReplaced, resultLimit)) continue;
    matched = true;
    FSubject.swap(FReplaced);
    subject = FSubject;
  }
  // A text that no pattern matched stays as it came, lone surrogates and all.
  if (matched) text.swap(FSubject);
}

}  // namespace lexovar
