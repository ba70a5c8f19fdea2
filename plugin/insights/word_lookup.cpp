// "Who do I say this word to": every account of the store that holds a word, with how often the
// word comes per 10,000 words of that account.
#include "plugin/insights/word_lookup.h"

#include <algorithm>
#include <tuple>

#include "platform/unicode_text.h"
#include "plugin/common/texts.h"
#include "plugin/store/word_store.h"

namespace lexovar {

std::u16string StoredWordForm(std::u16string_view typed) {
  std::u16string word(typed);
  TitleCaseFirstLetter(word.data(), word.data() + word.size());
  return word;
}

std::vector<TWordUse> AccountsUsingWord(std::u16string_view typed) {
  const std::u16string word = StoredWordForm(typed);
  std::vector<TWordUse> uses;
  if (word.empty()) return uses;
  for (int protocol = 0; protocol < ProtocolCount; ++protocol) {
    const AccountTable* accounts = ProtocolStores()[static_cast<size_t>(protocol)].get();
    if (accounts == nullptr) continue;
    for (const auto& [key, words] : *accounts) {
      if (protocol == 0 && key == TotalAccount) continue;
      const int32_t* count = words.Find(word);
      if (count == nullptr || *count <= 0) continue;
      const int64_t written = words.WordsWritten();
      uses.push_back({static_cast<uint8_t>(protocol), key, *count, written, 1e4 * *count / static_cast<double>(written)});
    }
  }
  std::stable_sort(uses.begin(), uses.end(), [](const TWordUse& a, const TWordUse& b) {
    return std::tie(b.PerTenThousand, a.Protocol, a.Account) < std::tie(a.PerTenThousand, b.Protocol, b.Account);
  });
  return uses;
}

}  // namespace lexovar
