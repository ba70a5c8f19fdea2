// The most used words of one word table, in the order every listing of them shares.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin/store/word_store.h"

namespace lexovar {

using RankedWord = std::pair<std::u16string_view, int32_t>;

// The `limit` most used words: greatest count first, equal counts in ascending order of the
// word's UTF-16 code units. The views stay valid until the table changes.
std::vector<RankedWord> MostUsedWords(const WordTable& words, size_t limit);

}  // namespace lexovar
