// What a character is to the cutting of text into words, by Unicode's properties (ICU).
#include "platform/unicode_text.h"

#include <array>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include "platform/unicode_case.h"

namespace lexovar {

namespace {


bool IsUnspacedScript(char32_t codePoint) {
  UErrorCode status = U_ZERO_ERROR;
  switch (uscript_getScript(static_cast<UChar32>(codePoint), &status)) {
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_KATAKANA_OR_HIRAGANA:
    case USCRIPT_THAI:
    case USCRIPT_LAO:
    case USCRIPT_KHMER:
    case USCRIPT_MYANMAR: return true;
    default: return false;
  }
}

bool IsJoiner(char32_t codePoint) {
  return codePoint == 0x200D || codePoint == 0xFE0E || codePoint == 0xFE0F || codePoint == 0x20E3 ||
         (codePoint >= 0xE0020 && codePoint <= 0xE007F);
}

const std::array<uint8_t, 0x10000>& BuildUnitTable() {
  static const std::array<uint8_t, 0x10000> table = [] {
    std::array<uint8_t, 0x10000> units{};
    for (char32_t unit = 0; unit < 0x10000; ++unit) {
      const auto type = static_cast<uint8_t>(U16_IS_LEAD(unit) ? TCharClass::HighSurrogate : ClassOfCodePoint(unit));
      units[unit] = type | (IsUnspacedScript(unit) ? UnspacedScriptBit : 0);
    }
    return units;
  }();
  return table;
}

char32_t CodePointAt(std::u16string_view text, size_t i, size_t& length) {
  length = 1;
  if (U16_IS_LEAD(text[i]) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
    length = 2;
    return U16_GET_SUPPLEMENTARY(text[i], text[i + 1]);
  }
  return text[i];
}

}  // namespace

TCharClass ClassOfCodePoint(char32_t codePoint) {
  switch (codePoint) {
    case u'\'': case u'\u2019': case u'\u02BC': return TCharClass::Apostrophe;
    case u'\r': return TCharClass::CarriageReturn;
    case u'\n': return TCharClass::LineFeed;
    // The hyphen-minus stays inside words ("e-mail"); the zero-width space parts Thai and Khmer words.
    case u'-': return TCharClass::Other;
    case u'\u200B': return TCharClass::Space;
    // A NUL ends the text wherever it goes as a C string (the host's and the headless lines): in a
    // word it would cut the word, and its count, off what is shown. Exports may hold one.
    case u'\0': return TCharClass::Space;
    default: break;
  }
  if (U_IS_SURROGATE(codePoint)) return TCharClass::Punctuation;
  if (u_hasBinaryProperty(static_cast<UChar32>(codePoint), UCHAR_WHITE_SPACE)) return TCharClass::Space;
  if (IsJoiner(codePoint)) return TCharClass::Joiner;
  if (u_hasBinaryProperty(static_cast<UChar32>(codePoint), UCHAR_EXTENDED_PICTOGRAPHIC)) return TCharClass::Punctuation;
  const uint32_t category = U_GET_GC_MASK(static_cast<UChar32>(codePoint));
  if ((category & (U_GC_L_MASK | U_GC_M_MASK)) != 0) return TCharClass::Letter;
  if ((category & (U_GC_P_MASK | U_GC_S_MASK)) != 0) return TCharClass::Punctuation;
  return TCharClass::Other;
}

const uint8_t* UnitClassTable() { return BuildUnitTable().data(); }

TCharClass ClassAt(std::u16string_view text, size_t i, size_t& length) {
  length = 1;
  const TCharClass type = ClassOfUnit(text[i]);
  if (type != TCharClass::HighSurrogate) return type;
  return ClassOfCodePoint(CodePointAt(text, i, length));
}

bool IsLetterBefore(std::u16string_view text, size_t end) {
  if (end == 0) return false;
  size_t start = end - 1;
  if (U16_IS_TRAIL(text[start]) && start > 0 && U16_IS_LEAD(text[start - 1])) --start;
  size_t length = 0;
  return ClassAt(text, start, length) == TCharClass::Letter;
}

bool IsLetterAt(std::u16string_view text, size_t i) {
  size_t length = 0;
  return i < text.size() && ClassAt(text, i, length) == TCharClass::Letter;
}

void TitleCaseFirstLetter(char16_t* first, const char16_t* end) {
  if (first == end) return;
  if (*first < 0x80) {
    if (*first >= u'a' && *first <= u'z') *first = static_cast<char16_t>(*first - 0x20);
    return;
  }
  // Below U+0800 (Latin, Greek, Cyrillic) title case is upper case but for the digraphs ǅ ǈ ǋ ǲ.
  const bool digraph = (*first >= 0x01C4 && *first <= 0x01CC) || (*first >= 0x01F1 && *first <= 0x01F3);
  if (*first < 0x0800 && !digraph) {
    *first = UpperUnit(*first);
    return;
  }
  size_t length = 0;
  const char32_t letter = CodePointAt(std::u16string_view(first, static_cast<size_t>(end - first)), 0, length);
  const auto title = static_cast<char32_t>(u_totitle(static_cast<UChar32>(letter)));
  if (static_cast<size_t>(U16_LENGTH(title)) != length) return;
  if (length == 1) {
    *first = static_cast<char16_t>(title);
  } else {
    first[0] = U16_LEAD(title);
    first[1] = U16_TRAIL(title);
  }
}

bool IsInCapitals(std::u16string_view word) {
  for (size_t i = 0, length = 0; i < word.size(); i += length) {
    const auto c = static_cast<UChar32>(CodePointAt(word, i, length));
    if (c < 0x80) {
      if (c >= u'a' && c <= u'z') return false;
      continue;
    }
    if (u_toupper(c) != c || u_charType(c) == U_OTHER_LETTER) return false;
  }
  return true;
}

int DecimalDigitValue(char32_t codePoint) {
  if (codePoint < 0x80) return codePoint >= u'0' && codePoint <= u'9' ? static_cast<int>(codePoint - u'0') : -1;
  return u_charDigitValue(static_cast<UChar32>(codePoint));
}

void DictionaryWords(std::u16string_view token, std::vector<TTextPiece>& words) {
  words.clear();
  // Made once: building the iterator loads its rules and dictionaries.
  static const std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(made) : nullptr;
  }();
  if (!iterator) {
    words.push_back({0, token.size()});
    return;
  }
  // An alias of the token, not a copy; the iterator lets go of it before the token changes.
  const icu::UnicodeString text(false, token.data(), static_cast<int32_t>(token.size()));
  iterator->setText(text);
  int32_t start = iterator->first();
  for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next()) {
    if (iterator->getRuleStatus() >= UBRK_WORD_NONE_LIMIT) words.push_back({static_cast<size_t>(start), static_cast<size_t>(end - start)});
  }
  iterator->setText(icu::UnicodeString());
}

}  // namespace lexovar
