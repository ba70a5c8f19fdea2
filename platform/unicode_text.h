// What a character is to the cutting of text into words, by Unicode's properties (ICU): letters of
// every script, punctuation and symbols, apostrophes, spaces of every kind and the line breaks.
// One byte a UTF-16 unit from a table, so that the cleaning asks nothing of the library per
// character; only characters past U+FFFF (emoji, rare scripts) are looked up by code point.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lexovar {

enum class TCharClass : uint8_t {
  Other,        // digits, the hyphen-minus, controls, format characters: kept as they are
  Letter,       // letters and combining marks of every script
  Punctuation,  // punctuation, symbols and pictographs: deleted, or a separator between two letters
  Apostrophe,   // ' ’ ʼ: deleted, so that a contraction stays one word
  Space,        // every Unicode space but the two line breaks, and NUL: a separator
  CarriageReturn,
  LineFeed,
  Joiner,       // the emoji joiners and variation selectors: part of a letter's word, else of a pictograph
  HighSurrogate,
};

// One byte a UTF-16 unit: its class in the low four bits, UnspacedScriptBit for the scripts
// written without spaces. Inline below: the cleaning asks it of every unit.
const uint8_t* UnitClassTable();
inline constexpr uint8_t UnspacedScriptBit = 0x80;
// The class of one unit in that table, for loops that hold the table.
inline TCharClass ClassIn(const uint8_t* table, char16_t unit) { return static_cast<TCharClass>(table[unit] & 0x0F); }

// The class of one unit; a high surrogate says only that a code point past U+FFFF begins there.
inline TCharClass ClassOfUnit(char16_t unit) {
  static const uint8_t* const table = UnitClassTable();
  return ClassIn(table, unit);
}
// The class of a code point (lone surrogates are Punctuation: they stand for nothing).
TCharClass ClassOfCodePoint(char32_t codePoint);
// True for the characters of the scripts written without spaces between words (Chinese, Japanese,
// Thai, Lao, Khmer, Burmese), whose runs a dictionary cuts into words.
inline bool IsUnspacedScriptUnit(char16_t unit) {
  static const uint8_t* const table = UnitClassTable();
  return (table[unit] & UnspacedScriptBit) != 0;
}

// The class of the character at `i` (which must be in the text); `length` gets its units (1 or 2).
TCharClass ClassAt(std::u16string_view text, size_t i, size_t& length);
// True when the character that ends just before `end` is a letter.
bool IsLetterBefore(std::u16string_view text, size_t end);
// True when the character at `i` is a letter (false past the end).
bool IsLetterAt(std::u16string_view text, size_t i);

// The first character of `word` in title case (Unicode's simple mapping, ICU): the capital that
// begins a word, also in scripts whose capitals are not their title case.
// The word runs from `first` to `end`; a capital of another length than its letter is left out.
void TitleCaseFirstLetter(char16_t* first, const char16_t* end);
// True when the word has no lower-case letter and no letter of a script without case: a word in
// capitals, or one with no letter at all ("12-15", "-").
bool IsInCapitals(std::u16string_view word);
// The value of a decimal digit of any script, or -1.
int DecimalDigitValue(char32_t codePoint);

}  // namespace lexovar

namespace lexovar {

// A stretch of a text: where it starts and how many units it holds.
struct TTextPiece {
  size_t Start;
  size_t Length;
};

// The words of a token that holds characters of the scripts written without spaces, as ICU's word
// break iterator finds them with its dictionaries (‘你好世界’: ‘你好’, ‘世界’); what is no word
// (punctuation the cleaning left) is not among them.
void DictionaryWords(std::u16string_view token, std::vector<TTextPiece>& words);

}  // namespace lexovar
