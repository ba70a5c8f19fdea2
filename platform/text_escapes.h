// The escapes of the host's line-based files: a text field holds "\n", "\r", "\t" and "\\" in
// place of line feed, carriage return, tab and backslash, so one record always fits one line.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace lexovar {

// The UTF-16 text of an escaped UTF-8 field. Throws std::invalid_argument naming the fault
// (an unknown escape, a backslash at the end, bytes that are not UTF-8).
std::u16string UnescapeField(std::string_view field);
// The same into `out`, whose room is kept: a reader of many lines allocates nothing per line.
void UnescapeFieldInto(std::string_view field, std::u16string& out);
// The escaped UTF-8 field of a text (a lone surrogate becomes U+FFFD).
std::string EscapeField(std::u16string_view text);
// Splits a line at tabs into at most `maximum` fields (the last one keeps any further tabs).
std::vector<std::string_view> SplitFields(std::string_view line, size_t maximum);
void SplitFields(std::string_view line, size_t maximum, std::vector<std::string_view>& fields);
// The `count` fields of a record line, unescaped; throws std::invalid_argument when it has fewer.
std::vector<std::u16string> ReadEscapedFields(std::string_view line, size_t count);
// A record line: `kind`, then each field escaped, separated by tabs, ending with a line feed.
std::string EscapedRecord(std::string_view kind, std::initializer_list<std::u16string_view> fields);

}  // namespace lexovar
