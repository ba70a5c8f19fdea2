// "Who do I say this word to": every account of the store that holds a word, with how often the
// word comes per 10,000 words of that account.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lexovar {

struct TWordUse {
  uint8_t Protocol = 0;
  std::u16string Account;
  int64_t Count = 0;
  int64_t AccountWords = 0;   // the account's N
  double PerTenThousand = 0;  // Count per 10,000 of AccountWords
};

// The word as counting stores it: its first unit upper-cased.
std::u16string StoredWordForm(std::u16string_view typed);
// Every account but `_total` whose count of the typed word is positive, highest rate first
// (equal rates by protocol, then account key).
std::vector<TWordUse> AccountsUsingWord(std::u16string_view typed);

}  // namespace lexovar
