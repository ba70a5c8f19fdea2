// The key-word table as a CSV file, in the form of the word list's file (UTF-8 with a byte-order
// mark, RFC 4180 quoting, CR LF): a header, then one row per key word in the order given.
// "only here" words have an empty ratio and a rate elsewhere of 0.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "plugin/insights/insights.h"

namespace lexovar {

inline constexpr std::u16string_view KeyWordsCsvHeader =
    u"Word,UsedHere,UsedElsewhere,HerePer10000,ElsewherePer10000,Log2Ratio,G2";

std::string KeyWordsCsvBytes(std::span<const TKeyWord> keyWords);
// Replaces the file atomically; throws std::runtime_error naming the path when it cannot.
void WriteKeyWordsCsvFile(const std::string& path, std::span<const TKeyWord> keyWords);

}  // namespace lexovar
