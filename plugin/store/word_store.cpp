// The in-memory word store: eleven protocol slots, each null or an account table; an account table
// maps account keys to word tables; a word table maps words to 32-bit counts.
#include "plugin/store/word_store.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "plugin/store/import_claim.h"
#include "plugin/store/profile_sharing.h"

namespace lexovar {

namespace {

// std::u16string_view's own order (ascending code units, a prefix first), comparing four units
// at a time while they are equal.
bool Precedes(std::u16string_view left, std::u16string_view right) {
  const size_t common = std::min(left.size(), right.size());
  size_t at = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; at + 4 <= common; at += 4) {
      uint64_t leftBlock, rightBlock;
      std::memcpy(&leftBlock, left.data() + at, sizeof leftBlock);
      std::memcpy(&rightBlock, right.data() + at, sizeof rightBlock);
      if (leftBlock == rightBlock) continue;
      // The lowest differing bit lies in the first differing unit.
      at += static_cast<size_t>(std::countr_zero(leftBlock ^ rightBlock)) / 16;
      return left[at] < right[at];
    }
  }
  for (; at < common; ++at) {
    if (left[at] != right[at]) return left[at] < right[at];
  }
  return left.size() < right.size();
}

// The words' text: a growable buffer that can also take over a text read from a file.
class TextPool {
 public:
  const char16_t* data() const { return FText.Units.get(); }
  size_t size() const { return FText.Length; }
  void append(std::u16string_view text) {
    if (FText.Length + text.size() > FCapacity) Grow(FText.Length + text.size());
    std::memcpy(FText.Units.get() + FText.Length, text.data(), text.size() * sizeof(char16_t));
    FText.Length += text.size();
  }
  void clear() { *this = TextPool(); }
  void Adopt(OwnedText text) {
    FText = std::move(text);
    FCapacity = FText.Length;
  }

 private:
  void Grow(size_t needed) {
    size_t capacity = std::max<size_t>({needed, FCapacity * 2, 64});
    std::unique_ptr<char16_t[]> units(new char16_t[capacity]);
    if (FText.Length != 0) std::memcpy(units.get(), FText.Units.get(), FText.Length * sizeof(char16_t));
    FText.Units = std::move(units);
    FCapacity = capacity;
  }

  OwnedText FText;
  size_t FCapacity = 0;
};

}  // namespace

// Words live side by side in one text pool; entries point into it. An open-addressing index
// (linear probing) finds a word without allocating. The index is built on the first lookup, so
// a table filled in ascending order (a store file being read) costs no hashing until it is
// used. The key order is kept as a list of entry numbers, sorted lazily: words added since the
// last ordered read are sorted on their own and merged in.
struct WordTable::Impl {
  // Twelve bytes: a loaded store is mostly these, so their size is much of the load's memory.
  struct Entry {
    uint32_t Offset;
    uint32_t Length : 31;
    uint32_t Removed : 1;
    int32_t Count;
  };
  static constexpr size_t MaxWordLength = (size_t{1} << 31) - 1;
  static_assert(sizeof(Entry) == 12);
  struct Slot {
    uint32_t EntryPlusOne;  // 0: empty
    uint32_t Hash;
  };

  TextPool Pool;
  std::vector<Entry> Entries;
  size_t RemovedCount = 0;
  std::vector<Slot> Index;  // empty while not built; otherwise a power of two in size
  bool Indexed = false;
  // Entries [0, OrderedCount) appear in Order, sorted by word. While words arrive in ascending
  // order (a store file being read) Order stays empty and stands for 0, 1, 2, ...; it is
  // written out when the first word arrives out of order, so a table that is only read and
  // saved never needs it.
  std::vector<uint32_t> Order;
  size_t OrderedCount = 0;
  // Starts past SavedVersion: a new table has no file yet.
  uint64_t Version = 1;
  // Given out when first asked for after a change (0: none yet): a shared counter touched for
  // every word counted would cost more than the counting's own table work.
  uint64_t Stamp = 0;
  uint64_t SavedVersion = 0;
  // What the file held when the table first changed after it was read or written, so that a
  // save that finds the file written by another program meanwhile adds only this table's own
  // changes to it: the count of each entry then (-1: the entry was removed), by entry number
  // (entries appended since had no count); and the words then held whose entries are gone
  // (a clear, a compaction). Only counts are kept: a few bytes a word, for changed tables alone.
  bool HasBase = false;
  std::vector<int32_t> BaseCounts;
  std::vector<std::u16string> BaseWordsGone;

  // Every change goes through here, before it is made.
  void BeforeChange() {
    if (Version == SavedVersion && !HasBase) TakeBase();
    ++Version;
    Stamp = 0;
  }

  static uint64_t NewStamp() {
    static std::atomic<uint64_t> last{0};
    return ++last;
  }

  void TakeBase() {
    HasBase = true;
    BaseCounts.resize(Entries.size());
    for (size_t entry = 0; entry < Entries.size(); ++entry) BaseCounts[entry] = Entries[entry].Removed ? -1 : Entries[entry].Count;
  }

  void DropBase() {
    HasBase = false;
    BaseCounts = {};
    BaseWordsGone = {};
  }

  int32_t BaseCount(size_t entry) const { return entry < BaseCounts.size() ? BaseCounts[entry] : -1; }

  // Entries about to go: the words among them that the file held are remembered as gone.
  void NoteBaseWordsGone(bool onlyRemoved) {
    for (size_t entry = 0; HasBase && entry < Entries.size(); ++entry)
      if (BaseCount(entry) >= 0 && (!onlyRemoved || Entries[entry].Removed)) BaseWordsGone.emplace_back(WordOf(Entries[entry]));
  }

  uint32_t OrderedEntry(size_t rank) const { return Order.empty() ? static_cast<uint32_t>(rank) : Order[rank]; }

  void WriteOutOrder() {
    if (Order.size() == OrderedCount) return;
    Order.reserve(Entries.size());
    for (uint32_t rank = 0; rank < OrderedCount; ++rank) Order.push_back(rank);
  }

  std::u16string_view WordOf(const Entry& entry) const { return {Pool.data() + entry.Offset, entry.Length}; }
  std::u16string_view WordOf(uint32_t entry) const { return WordOf(Entries[entry]); }

  // Four units at a time, then a final mix so that the low bits (the slot) depend on every unit.
  static uint32_t HashOf(std::u16string_view word) {
    constexpr uint64_t Multiplier = 0x9E3779B97F4A7C15ull;
    uint64_t hash = word.size() * Multiplier;
    size_t i = 0;
    for (; i + 4 <= word.size(); i += 4) {
      uint64_t block;
      std::memcpy(&block, word.data() + i, sizeof block);
      hash = (hash ^ block) * Multiplier;
      hash ^= hash >> 29;
    }
    uint64_t tail = 0;
    for (; i < word.size(); ++i) tail = (tail << 16) | word[i];
    hash = (hash ^ tail) * Multiplier;
    hash ^= hash >> 32;
    hash *= 0xC4CEB9FE1A85EC53ull;
    return static_cast<uint32_t>(hash >> 32);
  }

  size_t Mask() const { return Index.size() - 1; }

  // The slot holding the word, or the empty slot where it would go.
  size_t Probe(std::u16string_view word, uint32_t hash) const {
    for (size_t slot = hash & Mask();; slot = (slot + 1) & Mask()) {
      const Slot& candidate = Index[slot];
      if (candidate.EntryPlusOne == 0) return slot;
      if (candidate.Hash == hash && SameWord(WordOf(candidate.EntryPlusOne - 1), word)) return slot;
    }
  }

  void PlaceInIndex(uint32_t entry, uint32_t hash) {
    size_t slot = hash & Mask();
    while (Index[slot].EntryPlusOne != 0) slot = (slot + 1) & Mask();
    Index[slot] = {entry + 1, hash};
  }

  void BuildIndex(size_t liveWords) {
    size_t size = 16;
    while (size < liveWords * 2) size *= 2;
    Index.assign(size, Slot{0, 0});
    for (uint32_t entry = 0; entry < Entries.size(); ++entry) {
      if (!Entries[entry].Removed) PlaceInIndex(entry, HashOf(WordOf(entry)));
    }
    Indexed = true;
  }

  void EnsureIndex() {
    size_t live = Entries.size() - RemovedCount;
    if (!Indexed || (live + 1) * 2 > Index.size()) BuildIndex(live + 1);
  }

  bool InPool(std::u16string_view word) const {
    return std::less_equal<>()(Pool.data(), word.data()) && std::less_equal<>()(word.data() + word.size(), Pool.data() + Pool.size());
  }

  // A word that lies in the pool already (adopted text) is not copied.
  uint32_t Append(std::u16string_view word, int32_t count) {
    size_t offset = InPool(word) ? static_cast<size_t>(word.data() - Pool.data()) : Pool.size();
    if (offset + word.size() > std::numeric_limits<uint32_t>::max() || word.size() > MaxWordLength) {
      throw std::length_error("word table is full");
    }
    auto entry = static_cast<uint32_t>(Entries.size());
    Entries.push_back({static_cast<uint32_t>(offset), static_cast<uint32_t>(word.size()), false, count});
    if (offset == Pool.size()) Pool.append(word);
    return entry;
  }

  // The entry holding the word, null when absent.
  Entry* Lookup(std::u16string_view word) {
    if (Entries.empty()) return nullptr;
    EnsureIndex();
    const Slot& slot = Index[Probe(word, HashOf(word))];
    return slot.EntryPlusOne == 0 ? nullptr : &Entries[slot.EntryPlusOne - 1];
  }

  // Finds the word or adds it with the count 0; true when it was added.
  std::pair<Entry*, bool> FindOrAdd(std::u16string_view word) { return FindOrAdd(word, HashOf(word)); }
  std::pair<Entry*, bool> FindOrAdd(std::u16string_view word, uint32_t hash) {
    EnsureIndex();
    size_t slot = Probe(word, hash);
    if (Index[slot].EntryPlusOne != 0) return {&Entries[Index[slot].EntryPlusOne - 1], false};
    uint32_t entry = Append(word, 0);
    Index[slot] = {entry + 1, hash};
    return {&Entries[entry], true};
  }

  // Words that arrive in strictly ascending order into a table that is not indexed yet are
  // appended as they are: no word can be there already.
  // Such a table has only ever been appended to in order, so its order is still implicit.
  bool CanAppendInOrder(std::u16string_view word) const {
    if (Indexed || RemovedCount != 0) return false;
    return Entries.empty() || Precedes(WordOf(Entries.back()), word);
  }

  void AppendInOrder(std::u16string_view word, int32_t count) {
    Append(word, count);
    ++OrderedCount;
  }

  void RemoveFromIndex(size_t slot) {
    // Backward-shift deletion keeps every probe sequence unbroken.
    size_t hole = slot;
    for (size_t next = (hole + 1) & Mask(); Index[next].EntryPlusOne != 0; next = (next + 1) & Mask()) {
      size_t home = Index[next].Hash & Mask();
      bool movable = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
      if (movable) {
        Index[hole] = Index[next];
        hole = next;
      }
    }
    Index[hole] = Slot{0, 0};
  }

  // Drops removed entries and their text once they outweigh the live ones.
  void CompactIfWorthwhile() {
    if (RemovedCount < 1024 || RemovedCount * 2 < Entries.size()) return;
    WriteOutOrder();
    NoteBaseWordsGone(true);
    std::vector<int32_t> baseCounts;
    std::vector<uint32_t> newNumber(Entries.size(), 0);
    std::vector<Entry> entries;
    TextPool pool;
    entries.reserve(Entries.size() - RemovedCount);
    for (size_t entry = 0; entry < Entries.size(); ++entry) {
      const Entry& old = Entries[entry];
      if (old.Removed) continue;
      newNumber[entry] = static_cast<uint32_t>(entries.size());
      if (HasBase) baseCounts.push_back(BaseCount(entry));
      entries.push_back({static_cast<uint32_t>(pool.size()), old.Length, false, old.Count});
      pool.append(WordOf(old));
    }
    std::vector<uint32_t> order;
    for (uint32_t entry : Order) {
      if (!Entries[entry].Removed) order.push_back(newNumber[entry]);
    }
    size_t orderedCount = order.size();
    Entries = std::move(entries);
    Pool = std::move(pool);
    Order = std::move(order);
    OrderedCount = orderedCount;
    RemovedCount = 0;
    BaseCounts = std::move(baseCounts);
    BuildIndex(Entries.size());
  }

  void SortNewEntries() {
    if (OrderedCount == Entries.size()) return;
    WriteOutOrder();
    auto byWord = [this](uint32_t left, uint32_t right) { return Precedes(WordOf(left), WordOf(right)); };
    size_t oldSize = Order.size();
    for (auto entry = static_cast<uint32_t>(OrderedCount); entry < Entries.size(); ++entry) Order.push_back(entry);
    auto middle = Order.begin() + static_cast<std::ptrdiff_t>(oldSize);
    if (!std::is_sorted(middle, Order.end(), byWord)) std::sort(middle, Order.end(), byWord);
    if (oldSize != 0 && !byWord(*(middle - 1), *middle)) std::inplace_merge(Order.begin(), middle, Order.end(), byWord);
    OrderedCount = Entries.size();
  }

  void Clear() {
    Pool.clear();
    Entries.clear();
    RemovedCount = 0;
    Index.clear();
    Indexed = false;
    Order.clear();
    OrderedCount = 0;
  }
};

WordTable::WordTable() : FImpl(std::make_unique<Impl>()) {}
WordTable::~WordTable() = default;
WordTable::WordTable(WordTable&&) noexcept = default;
WordTable& WordTable::operator=(WordTable&&) noexcept = default;

WordTable::THashedWord WordTable::Hashed(std::u16string_view word) { return {word, Impl::HashOf(word)}; }

bool WordTable::Add(std::u16string_view word) { return Add(Hashed(word)); }

bool WordTable::Add(const THashedWord& word) {
  FImpl->BeforeChange();
  auto [entry, added] = FImpl->FindOrAdd(word.Text, word.Hash);
  if (entry->Count < std::numeric_limits<int32_t>::max()) ++entry->Count;
  return added;
}

void WordTable::Set(std::u16string_view word, int32_t count) {
  Impl& table = *FImpl;
  table.BeforeChange();
  if (table.CanAppendInOrder(word)) {
    table.AppendInOrder(word, count);
    return;
  }
  table.FindOrAdd(word).first->Count = count;
}

void WordTable::SetAll(const std::vector<TWordCount>& words) {
  Impl& table = *FImpl;
  table.BeforeChange();
  size_t next = 0;
  if (!words.empty() && table.CanAppendInOrder(words.front().Word)) {
    // What Set does for words in ascending order, with one reservation for all of them.
    table.Entries.reserve(table.Entries.size() + words.size());
    table.AppendInOrder(words.front().Word, words.front().Count);
    for (next = 1; next < words.size() && Precedes(words[next - 1].Word, words[next].Word); ++next) {
      table.AppendInOrder(words[next].Word, words[next].Count);
    }
  }
  for (; next < words.size(); ++next) Set(words[next].Word, words[next].Count);
}

const int32_t* WordTable::Find(std::u16string_view word) const {
  Impl::Entry* entry = FImpl->Lookup(word);
  return entry == nullptr ? nullptr : &entry->Count;
}

bool WordTable::Remove(std::u16string_view word) {
  Impl& table = *FImpl;
  if (table.Entries.empty()) return false;
  table.EnsureIndex();
  size_t slot = table.Probe(word, Impl::HashOf(word));
  if (table.Index[slot].EntryPlusOne == 0) return false;
  table.BeforeChange();
  table.Entries[table.Index[slot].EntryPlusOne - 1].Removed = true;
  ++table.RemovedCount;
  table.RemoveFromIndex(slot);
  table.CompactIfWorthwhile();
  return true;
}

std::u16string_view WordTable::AdoptText(OwnedText text) {
  if (!FImpl->Entries.empty()) throw std::logic_error("only an empty word table adopts a text");
  FImpl->BeforeChange();
  FImpl->Pool.Adopt(std::move(text));
  return {FImpl->Pool.data(), FImpl->Pool.size()};
}

void WordTable::Clear() {
  FImpl->BeforeChange();
  FImpl->NoteBaseWordsGone(false);
  FImpl->BaseCounts.clear();
  FImpl->Clear();
}

void WordTable::AddCount(std::u16string_view word, int64_t delta) {
  const int32_t* count = Find(word);
  const int64_t result = std::min<int64_t>((count != nullptr ? *count : 0) + delta, std::numeric_limits<int32_t>::max());
  if (result > 0) Set(word, static_cast<int32_t>(result));
  else Remove(word);
}

void WordTable::ForEachChangeSinceSaved(const std::function<void(const TChange&)>& visit) const {
  const Impl& table = *FImpl;
  if (!ChangedSinceSaved()) return;
  for (const std::u16string& word : table.BaseWordsGone) visit({word, 0, true});
  for (size_t entry = 0; entry < table.Entries.size(); ++entry) {
    const Impl::Entry& item = table.Entries[entry];
    const int32_t base = table.HasBase ? table.BaseCount(entry) : -1;
    if (item.Removed) {
      if (base >= 0) visit({table.WordOf(item), 0, true});
    } else if (item.Count != std::max(base, 0)) {
      visit({table.WordOf(item), int64_t{item.Count} - std::max(base, 0), false});
    }
  }
}

size_t WordTable::Size() const { return FImpl->Entries.size() - FImpl->RemovedCount; }

int64_t WordTable::WordsWritten() const {
  int64_t sum = 0;
  for (const Impl::Entry& entry : FImpl->Entries)
    if (!entry.Removed && entry.Count > 0) sum += entry.Count;
  return sum;
}

std::vector<std::pair<std::u16string_view, int32_t>> WordTable::InOrder() const {
  Impl& table = *FImpl;
  table.SortNewEntries();
  std::vector<std::pair<std::u16string_view, int32_t>> words;
  words.reserve(Size());
  for (size_t rank = 0; rank < table.OrderedCount; ++rank) {
    const Impl::Entry& item = table.Entries[table.OrderedEntry(rank)];
    if (!item.Removed) words.emplace_back(table.WordOf(item), item.Count);
  }
  return words;
}

uint64_t WordTable::Version() const { return FImpl->Version; }
uint64_t WordTable::Stamp() const {
  if (FImpl->Stamp == 0) FImpl->Stamp = Impl::NewStamp();
  return FImpl->Stamp;
}
bool WordTable::ChangedSinceSaved() const { return FImpl->Version != FImpl->SavedVersion; }
void WordTable::MarkChanged() { FImpl->BeforeChange(); }
void WordTable::NoteSaved(uint64_t version) {
  FImpl->SavedVersion = version;
  if (version == FImpl->Version) FImpl->DropBase();
}

ProtocolSlots& ProtocolStores() {
  static ProtocolSlots slots;
  return slots;
}

namespace {
uint64_t Generation = 1;
}  // namespace

uint64_t StoreGeneration() { return Generation; }

void ReleaseStores() {
  ++Generation;
  for (auto& slot : ProtocolStores()) slot.reset();
  ForgetFileNotes();
  LetImportClaimGo();
}

AccountTable& EnsureAccountTable(uint8_t protocol) {
  auto& slot = ProtocolStores().at(protocol);
  if (!slot) slot = std::make_unique<AccountTable>();
  return *slot;
}

WordTable& EnsureAccount(uint8_t protocol, std::u16string_view accountKey) {
  AccountTable& accounts = EnsureAccountTable(protocol);
  auto found = accounts.find(accountKey);
  if (found != accounts.end()) return found->second;
  return accounts.emplace(std::u16string(accountKey), WordTable()).first->second;
}

WordTable* FindAccount(uint8_t protocol, std::u16string_view accountKey) {
  if (protocol >= ProtocolCount) return nullptr;
  auto& slot = ProtocolStores()[protocol];
  if (!slot) return nullptr;
  auto found = slot->find(accountKey);
  return found == slot->end() ? nullptr : &found->second;
}

}  // namespace lexovar
