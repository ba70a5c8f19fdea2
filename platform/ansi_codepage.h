// The system's single-byte ANSI code page: Windows-1251. Literal replacements, account keys and
// ANSI text files pass through it. Conversion to the code page maps a character that it lacks to
// a similar letter where one exists (an accented Latin letter loses its accent), else to "?"; a
// surrogate pair becomes one "?". Table lookups only: this sits on every message's path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lexovar {

// One UTF-16 unit to its code-page byte, best fit or '?'. Lone surrogates give '?'.
char ToAnsiChar(char16_t unit);
// ToAnsiChar of every unit as a 65,536-byte table, for loops that want it without a call per
// character.
const char* AnsiByteTable();
// A whole text to the code page; a surrogate pair gives a single '?'.
std::string ToAnsi(std::u16string_view text);
// Appends the conversion of `text` to `out` (no other allocation).
void AppendAnsi(std::u16string_view text, std::string& out);
// Code-page bytes to UTF-16 (every byte has a character; 0x98 maps to U+0098).
std::u16string FromAnsi(std::string_view bytes);
void AppendFromAnsi(std::string_view bytes, std::u16string& out);
char16_t FromAnsiChar(unsigned char byte);
// To the code page and back: what survives a trip through it.
std::u16string ThroughAnsi(std::u16string_view text);
// The code page's own upper-case mapping of one byte (Latin and Cyrillic letters).
unsigned char AnsiUpper(unsigned char byte);
// The 256-byte upper-case table, for loops that want it without a call per byte.
const unsigned char* AnsiUpperTable();

}  // namespace lexovar
