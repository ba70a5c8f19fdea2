// Texts and helpers shared by every part of the plug-in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lexovar {

inline constexpr std::u16string_view Title = u"Lexovar II";
inline constexpr std::u16string_view VersionText = u"2.2.0";
inline constexpr std::u16string_view AuthorName = u"The Lexovar developers";
inline constexpr std::u16string_view TotalAccount = u"_total";

// "word=count", the line of a store file and the item of the statistics lists.
std::u16string MakeEntry(std::u16string_view word, int32_t count);
// The text before the first "=".
std::u16string_view EntryWord(std::u16string_view entry);
// The integer after the first "=" (0 when it does not read as one).
int32_t EntryCount(std::u16string_view entry);
// Decimal text of a 32-bit integer ("-" before negative values).
std::u16string IntToText(int64_t value);
// Reads a whole decimal 32-bit integer with an optional sign; false when it is not one.
bool ParseInt32(std::u16string_view text, int32_t& value);
// Fills "%s" and "%d" place holders of a translated text in order, without reading the
// arguments as formats; "%%" is a percent sign.
std::u16string FormatText(std::u16string_view format, std::initializer_list<std::u16string_view> args);

}  // namespace lexovar
