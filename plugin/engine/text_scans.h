// The cleaning's two scanning steps.
#pragma once

#include <string>

namespace lexovar {

// Every line that starts with ">" and a space loses all up to its line feed (a carriage return
// before the line feed goes with it); the line feed stays.
template <typename Char>
void RemoveQuotedLines(std::basic_string<Char>& text);

// Each link, from any of the prefixes "http://", "https://", "ftp://", "file://", "mailto:",
// "gopher://", "telnet:", "e2dk://", "wap.", "www.", "ftp." (case-sensitive, also inside a word),
// is deleted up to the next space (of any kind), carriage return or line feed, which stays. One scan: the
// earliest prefix in a stretch cuts it, as removing the prefixes one after another would.
// `from` says how much of the text's start is known to begin no link.
template <typename Char>
void RemoveLinks(std::basic_string<Char>& text, size_t from = 0);

// The cheap test that rules out almost every position before the prefixes are compared: false
// when no link prefix begins with these two characters.
bool LinkMayStartWith(char16_t first, char16_t second);
// The same test by the first three characters, at `position` of a text that holds at least three
// characters from there.
bool LinkMayStartAt(const char16_t* text, size_t position);

}  // namespace lexovar
