// The family keys of the words grouped so far in this process.
#include "plugin/insights/family_key_book.h"

#include <algorithm>
#include <array>
#include <limits>
#include <mutex>

namespace lexovar {

namespace {

constexpr uint32_t NoEntry = UINT32_MAX;  // a word not booked: its count is not above 0

class TKeyBook {
 public:
  bool Serves(TWordGrouping grouping, const std::string& latinLanguage) const {
    return grouping == FGrouping && latinLanguage == FLatinLanguage;
  }

  void Restart(TWordGrouping grouping, const std::string& latinLanguage) {
    FGrouping = grouping;
    FLatinLanguage = latinLanguage;
    // Results that view keys in the old text keep it.
    FText = std::make_shared<std::u16string>();
    std::vector<TEntry>().swap(FEntries);
    FRanks = 0;
    std::vector<uint32_t>().swap(FFound);
    std::vector<uint32_t>().swap(FMissing);
    std::vector<uint32_t>().swap(FHint);
    FRoom = {};
  }

  // Finds each counted word's entry (one per word of the list; the words the book lacks are
  // Missing()) and notes the found words in key order or out of it, or returns false when the
  // list is not in strictly ascending order. The entries found for the list looked up before,
  // when it was as long, are tried first: most likely the same list.
  bool Look(const TWordCounts& words) {
    std::vector<uint32_t>& found = FFound;
    std::vector<uint32_t>& missing = FMissing;
    std::vector<uint64_t>& order = FRoom.Order;
    std::vector<uint64_t>& strays = FRoom.Strays;
    FHint.swap(found);
    if (FHint.size() != words.size()) FHint.clear();
    found.assign(words.size(), NoEntry);
    missing.clear();
    order.clear();
    order.reserve(words.size());
    strays.clear();
    // While the list ascends, every booked word before `next` is below the list's next word.
    size_t next = 0;
    std::u16string_view previous;
    bool first = true, previousFound = false;
    for (size_t i = 0; i < words.size(); ++i) {
      const auto& [word, count] = words[i];
      if (count <= 0) continue;
      const uint32_t hint = FHint.empty() ? NoEntry : FHint[i];
      // The hinted entries lie apart when the list holds few of the book's words: asked for early.
      constexpr size_t Ahead = 16;
      if (!FHint.empty() && i + Ahead < FHint.size() && FHint[i + Ahead] < FEntries.size())
        __builtin_prefetch(&FEntries[FHint[i + Ahead]]);
      const bool hit = hint != NoEntry && hint >= next && hint < FEntries.size() && Same(WordOf(FEntries[hint]), word);
      next = hit ? hint : Seek(word, next);
      const bool isFound = hit || (next < FEntries.size() && Same(WordOf(FEntries[next]), word));
      // A word found past the word found before it follows it in word order too.
      if (!first && !(isFound && previousFound) && !Less(previous, word)) return false;
      first = false;
      previous = word;
      previousFound = isFound;
      if (!isFound) {
        missing.push_back(static_cast<uint32_t>(i));
        continue;
      }
      const uint64_t keyed = uint64_t{FEntries[next].Rank} << 32 | i;
      if (order.empty() || order.back() < keyed) {
        order.push_back(keyed);
      } else {
        strays.push_back(keyed);
      }
      found[i] = static_cast<uint32_t>(next++);
    }
    return true;
  }

  const std::vector<uint32_t>& Missing() const { return FMissing; }
  TBookedList Lend() { return TBookedList(FRanks, FFound, FEntries, FText, FRoom); }

  bool HasRoomFor(size_t words) const { return FEntries.size() + words <= KeyBookWords; }

  // Adds the words Look found missing with their keys; false when their text would outgrow the
  // book.
  bool Add(const TWordCounts& words) {
    const std::vector<uint32_t>& missing = FMissing;
    TFamilyKeys keyer(FGrouping, FLatinLanguage);
    std::vector<TEntry> added;
    added.reserve(missing.size());
    std::u16string addedText;
    const size_t base = FText->size();
    for (const uint32_t i : missing) {
      const std::u16string_view word = words[i].first;
      TEntry entry{};
      entry.WordStart = static_cast<uint32_t>(base + addedText.size());
      entry.WordLength = static_cast<uint32_t>(word.size());
      addedText += word;
      entry.KeyStart = static_cast<uint32_t>(base + addedText.size());
      keyer.AppendKey(word, addedText);
      entry.KeyLength = static_cast<uint32_t>(base + addedText.size() - entry.KeyStart);
      added.push_back(entry);
      if (base + addedText.size() > std::numeric_limits<uint32_t>::max() / 2) return false;
    }
    AppendText(addedText);
    std::vector<TEntry> merged;
    merged.reserve(FEntries.size() + added.size());
    std::merge(FEntries.begin(), FEntries.end(), added.begin(), added.end(), std::back_inserter(merged),
               [this](const TEntry& a, const TEntry& b) { return WordOf(a) < WordOf(b); });
    // Ranked before it takes the place of the entries, so that a failure leaves the book as it was.
    Rank(merged);
    FEntries = std::move(merged);
    return true;
  }

 private:
  using TEntry = TBookEntry;

  // Words are short: a loop ends sooner than a call to memcmp.
  static bool Same(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  // The order of std::u16string_view, inlined.
  static bool Less(std::u16string_view a, std::u16string_view b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i)
      if (a[i] != b[i]) return a[i] < b[i];
    return a.size() < b.size();
  }

  std::u16string_view WordOf(const TEntry& entry) const {
    return std::u16string_view(FText->data() + entry.WordStart, entry.WordLength);
  }
  std::u16string_view KeyOf(const TEntry& entry) const {
    return std::u16string_view(FText->data() + entry.KeyStart, entry.KeyLength);
  }

  // Appends to the book's text where it has room, so that the views results hold stay valid;
  // otherwise the book moves to a larger text and the results keep the old one.
  void AppendText(std::u16string_view added) {
    if (FText->capacity() - FText->size() >= added.size()) {
      FText->append(added);
      return;
    }
    auto grown = std::make_shared<std::u16string>();
    grown->reserve(std::max(FText->capacity() * 2, FText->size() + added.size()));
    grown->append(*FText);
    grown->append(added);
    FText = std::move(grown);
  }

  // The first entry from `from` on whose word is not below `word`. The lists come in word order
  // and hold the book's words or many of them: a few steps one by one find most words; then the
  // step doubles before the search narrows.
  size_t Seek(std::u16string_view word, size_t from) const {
    constexpr size_t SingleSteps = 8;
    for (const size_t end = std::min(FEntries.size(), from + SingleSteps); from < end; ++from)
      if (!Less(WordOf(FEntries[from]), word)) return from;
    if (from >= FEntries.size() || !Less(WordOf(FEntries[from]), word)) return from;
    size_t low = from, step = 1;
    while (low + step < FEntries.size() && Less(WordOf(FEntries[low + step]), word)) {
      low += step;
      step *= 2;
    }
    const auto begin = FEntries.begin() + static_cast<std::ptrdiff_t>(low);
    const auto end = FEntries.begin() + static_cast<std::ptrdiff_t>(std::min(low + step + 1, FEntries.size()));
    return static_cast<size_t>(
        std::lower_bound(begin, end, word, [this](const TEntry& entry, std::u16string_view wanted) { return Less(WordOf(entry), wanted); }) -
        FEntries.begin());
  }

  // Gives every entry the place of its key among the distinct keys.
  void Rank(std::vector<TEntry>& entries) {
    struct Keyed {
      uint64_t Prefix;
      uint32_t Entry;
    };
    std::vector<Keyed> order(entries.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = {KeyPrefix(KeyOf(entries[i])), i};
    std::sort(order.begin(), order.end(), [&](const Keyed& a, const Keyed& b) {
      return a.Prefix != b.Prefix ? a.Prefix < b.Prefix : KeyOf(entries[a.Entry]) < KeyOf(entries[b.Entry]);
    });
    uint32_t rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
      if (i > 0 && KeyOf(entries[order[i].Entry]) != KeyOf(entries[order[i - 1].Entry])) ++rank;
      entries[order[i].Entry].Rank = rank;
    }
    FRanks = order.empty() ? 0 : rank + 1;
  }

  TWordGrouping FGrouping;
  std::string FLatinLanguage;
  std::shared_ptr<std::u16string> FText = std::make_shared<std::u16string>();  // each booked word followed by its key
  std::vector<TEntry> FEntries;   // in word order
  uint32_t FRanks = 0;            // the distinct keys
  // Look's answers, kept so that their memory serves again: the lists grouped next are most
  // likely as long.
  std::vector<uint32_t> FFound, FMissing;
  std::vector<uint32_t> FHint;  // the entries found before, where Look tries first
  TOrderingRoom FRoom;
};

std::mutex BookLock;
TKeyBook& Book() {
  static TKeyBook book;
  return book;
}

}  // namespace

namespace {

// Sorts (rank << 32 | index) by twelve bits of the rank at a time, `ranks` the bound of the ranks;
// `sorted` is room of its own.
void RadixSort(std::vector<uint64_t>& order, std::vector<uint64_t>& sorted, uint32_t ranks) {
  constexpr int Bits = 12;
  constexpr uint64_t Mask = (1u << Bits) - 1;
  sorted.resize(order.size());
  for (int shift = 32; shift < 64 && (shift == 32 || (ranks >> (shift - 32)) != 0); shift += Bits) {
    std::array<size_t, Mask + 2> start{};
    for (const uint64_t entry : order) ++start[(entry >> shift & Mask) + 1];
    for (size_t digit = 1; digit < start.size(); ++digit) start[digit] += start[digit - 1];
    for (const uint64_t entry : order) sorted[start[entry >> shift & Mask]++] = entry;
    order.swap(sorted);
  }
}

}  // namespace

// A list in word order comes mostly in the order of its keys too (a stem keeps the start of its
// word; one case shape keeps its order): the words out of that order are sorted on their own and
// merged back. Words of many case shapes, or a stemmer that moves many words, take a radix sort.
const std::vector<uint64_t>& TBookedList::InKeyOrder() const {
  std::vector<uint64_t>& order = FRoom.Order;
  std::vector<uint64_t>& strays = FRoom.Strays;
  if (strays.empty()) return order;
  if (strays.size() > order.size() / 4) {
    // A rank's words in order all come before its strays, so the radix sort, stable, keeps each
    // key's words in the list's order.
    order.insert(order.end(), strays.begin(), strays.end());
    RadixSort(order, FRoom.Sorted, FRanks);
  } else {
    std::sort(strays.begin(), strays.end());
    std::vector<uint64_t>& merged = FRoom.Sorted;
    merged.resize(order.size() + strays.size());
    std::merge(order.begin(), order.end(), strays.begin(), strays.end(), merged.begin());
    order.swap(merged);
  }
  strays.clear();
  return order;
}

bool WithBookedKeys(const TWordCounts& words, TWordGrouping grouping, const std::string& latinLanguage,
                    const std::function<void(const TBookedList&)>& use) {
  const std::lock_guard lock(BookLock);
  TKeyBook& book = Book();
  if (!book.Serves(grouping, latinLanguage)) book.Restart(grouping, latinLanguage);
  if (!book.Look(words)) return false;
  if (!book.Missing().empty()) {
    // A full book makes room for the list at hand: the lists grouped next are most likely its own.
    if (!book.HasRoomFor(book.Missing().size())) {
      book.Restart(grouping, latinLanguage);
      book.Look(words);
      if (!book.HasRoomFor(book.Missing().size())) return false;
    }
    if (!book.Add(words)) {
      // The words' text outgrew the book: what went in has no entries, so it starts afresh.
      book.Restart(grouping, latinLanguage);
      return false;
    }
    book.Look(words);
  }
  use(book.Lend());
  return true;
}

void ForgetBookedKeys() {
  const std::lock_guard lock(BookLock);
  Book().Restart({}, {});
}

}  // namespace lexovar
