// From a cleaned text to counted words.
#include "plugin/engine/word_counting.h"

#include <limits>
#include <vector>

#include "platform/unicode_text.h"
#include "plugin/common/texts.h"
#include "plugin/store/protocols.h"
#include "plugin/store/word_store.h"
#include "plugin/timeline/pending_timeline.h"

namespace lexovar {

namespace {

int HexDigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The length of a hexadecimal marker at the token's start ("$", "x", "X", "0x", "0X"), or 0.
size_t HexMarkerLength(std::u16string_view digits) {
  if (!digits.empty() && (digits[0] == u'$' || digits[0] == u'x' || digits[0] == u'X')) return 1;
  if (digits.size() >= 2 && digits[0] == u'0' && (digits[1] == u'x' || digits[1] == u'X')) return 2;
  return 0;
}

bool IsHexadecimal32(std::u16string_view digits) {
  if (digits.empty() || digits.size() > 8) return false;
  for (char16_t c : digits) {
    if (HexDigitValue(c) < 0) return false;
  }
  return true;
}

bool IsDecimal32(std::u16string_view digits, bool negative) {
  if (digits.empty()) return false;
  const int64_t limit = negative ? -int64_t{std::numeric_limits<int32_t>::min()} : std::numeric_limits<int32_t>::max();
  int64_t value = 0;
  for (char16_t c : digits) {
    const int digit = DecimalDigitValue(c);
    if (digit < 0) return false;
    value = value * 10 + digit;
    if (value > limit) return false;
  }
  return true;
}

// The first unit from which a script written without spaces may begin (Thai).
constexpr char16_t FirstUnspacedScriptUnit = 0x0E00;

// Cuts the text at spaces, and a token of a script written without spaces into its words, and
// hands each word that `ignore` keeps, with its first letter in title case in place, to `count`.
template <typename Ignore, typename Count>
void ForEachWord(std::u16string& text, Ignore&& ignore, Count&& count) {
  char16_t* const data = text.data();
  auto countWord = [&](size_t start, size_t length) {
    if (length == 0 || ignore(std::u16string_view(data + start, length))) return;
    TitleCaseFirstLetter(data + start, data + start + length);
    count(std::u16string_view(data + start, length));
  };
  static std::vector<TTextPiece> pieces;
  const size_t size = text.size();
  size_t start = 0;
  while (start < size) {
    size_t end = start;
    bool unspaced = false;
    for (; end < size && data[end] != u' '; ++end) {
      unspaced |= data[end] >= FirstUnspacedScriptUnit && IsUnspacedScriptUnit(data[end]);
    }
    if (!unspaced) {
      countWord(start, end - start);
    } else {
      DictionaryWords(std::u16string_view(data + start, end - start), pieces);
      for (const TTextPiece& piece : pieces) countWord(start + piece.Start, piece.Length);
    }
    start = end + 1;
  }
}

}  // namespace

bool ReadsAsInt32(std::u16string_view token) {
  bool negative = !token.empty() && token[0] == u'-';
  if (!token.empty() && (token[0] == u'-' || token[0] == u'+')) token.remove_prefix(1);
  size_t marker = HexMarkerLength(token);
  if (marker > 0) return IsHexadecimal32(token.substr(marker));
  return IsDecimal32(token, negative);
}

bool IsIgnoredWord(std::u16string_view token, const TSettings& settings) {
  if (settings.IgnoreNumbers && token.find(u'$') == std::u16string_view::npos && ReadsAsInt32(token)) return true;
  if (settings.IgnoreShortWords && static_cast<int64_t>(token.size()) < settings.ShortWordLength) return true;
  return settings.IgnoreCapitalWords && IsInCapitals(token);
}

namespace {

// `_total` of protocol 0, looked up again only after the store let its accounts go.
WordTable& LiveTotal() {
  static WordTable* total = nullptr;
  static uint64_t generation = 0;
  if (total == nullptr || generation != StoreGeneration()) {
    total = &EnsureAccount(0, TotalAccount);
    generation = StoreGeneration();
  }
  return *total;
}

}  // namespace

size_t CountWords(std::u16string& cleanedText, uint8_t protocol, std::u16string_view key, const TSettings& settings,
                  std::optional<WallClockSeconds> sent) {
  return CountWords(cleanedText, protocol, key, EnsureAccount(protocol, key), settings, sent);
}

size_t CountWords(std::u16string& cleanedText, uint8_t protocol, std::u16string_view key, WordTable& account,
                  const TSettings& settings, std::optional<WallClockSeconds> sent) {
  size_t counted = 0;
  WordTable& total = LiveTotal();
  TDatedMessage dated = sent ? PendingTimeline().Message(protocol, key, *sent) : PendingTimeline().MessageNow(protocol, key);
  ForEachWord(
      cleanedText, [&settings](std::u16string_view token) { return IsIgnoredWord(token, settings); },
      [&](std::u16string_view word) {
        const WordTable::THashedWord hashed = WordTable::Hashed(word);
        account.Add(hashed);
        total.Add(hashed);
        dated.Add(hashed);
        ++counted;
      });
  return counted;
}

TCountedWordsTally::TAccountCounts& TCountedWordsTally::Account(uint8_t protocol, std::u16string_view storedKey) {
  if (FLast == FAccounts.end() || FLast->first.first != protocol || !SameWord(FLast->first.second, storedKey)) {
    FLast = FAccounts.try_emplace({protocol, std::u16string(storedKey)}).first;
  }
  return FLast->second;
}

TCountedWordsTally::~TCountedWordsTally() {
  HandOver();
  PendingTimeline().RemoveSource(this);
}

void TCountedWordsTally::HandOver() {
  if (FAccounts.empty()) return;
  if (FKeeper) FKeeper(FAccounts);
  if (PendingTimeline().Noting()) {
    for (auto& [account, counts] : FAccounts) {
      TPendingDays& pending = PendingTimeline().AccountDays(account.first, account.second);
      pending.Counts.TakeIn(std::move(counts.Dated.Counts));
      for (int hour = 0; hour < HoursInWeek; ++hour) pending.Messages[hour] += counts.Dated.Messages[hour];
    }
  }
  FAccounts.clear();
  FLast = FAccounts.end();
  FHeld = 0;
}

void CountImportedText(std::u16string text, std::u16string_view key, uint8_t protocol,
                       const TCleanTextCallback& cleanText, const TFilterWordCallback& filterWord,
                       int64_t& wordCount, int64_t& newWordCount, std::optional<WallClockSeconds> written) {
  CountImportedTextInPlace(text, key, protocol, cleanText, filterWord, wordCount, newWordCount, written);
}

namespace {

// The conversation whose texts an import hands over in a row: its key is stripped, and its tables
// looked up, once, and again only after the store let its accounts go.
struct TImportedConversation {
  std::u16string Key;
  std::u16string StoredKey;
  uint8_t Protocol = 0;
  uint64_t Generation = 0;
  WordTable* Account = nullptr;  // null until a counted word creates the account
  WordTable* Total = nullptr;
};

TImportedConversation& ImportedConversation(std::u16string_view key, uint8_t protocol) {
  static TImportedConversation last;
  if (!SameWord(key, last.Key)) {
    last.StoredKey = StripFileNameChars(key);
    last.Key = key;
    last.Account = nullptr;
  }
  if (protocol != last.Protocol || last.Generation != StoreGeneration()) {
    last.Protocol = protocol;
    last.Generation = StoreGeneration();
    last.Account = nullptr;
  }
  return last;
}

}  // namespace

void CountImportedTextInPlace(std::u16string& text, std::u16string_view key, uint8_t protocol,
                              const TCleanTextCallback& cleanText, const TFilterWordCallback& filterWord,
                              int64_t& wordCount, int64_t& newWordCount, std::optional<WallClockSeconds> written,
                              TCountedWordsTally* tally) {
  TImportedConversation& conversation = ImportedConversation(key, protocol);
  const std::u16string& strippedKey = conversation.StoredKey;
  cleanText(text);
  TCountedWordsTally::TAccountCounts* tallied = nullptr;
  std::optional<TDatedMessage> dated;
  int32_t day = UndatedDay;
  if (written) {
    day = DayOf(*written);
    // A tally's message reaches the timeline when it hands over.
    if (tally != nullptr) {
      tallied = &tally->Account(protocol, strippedKey);
      ++tallied->Dated.Messages[HourOfWeek(*written)];
    } else {
      dated = PendingTimeline().Message(protocol, strippedKey, *written);
    }
  }
  TWordPool& pendingWords = PendingWords();
  ForEachWord(text, filterWord, [&](std::u16string_view word) {
    ++wordCount;
    // The tables are created with the first counted word, not for a text without one.
    if (conversation.Account == nullptr) {
      conversation.Total = &EnsureAccount(0, TotalAccount);
      conversation.Account = &EnsureAccount(protocol, strippedKey);
    }
    if (tally != nullptr && tallied == nullptr) tallied = &tally->Account(protocol, strippedKey);
    const WordTable::THashedWord hashed = WordTable::Hashed(word);
    if (conversation.Account->Add(hashed)) ++newWordCount;
    conversation.Total->Add(hashed);
    if (tallied == nullptr && !dated) return;
    const uint32_t id = pendingWords.Intern(hashed);
    // The tally's dated counts reach the timeline at the save.
    if (tallied != nullptr) tally->Add(*tallied, id, day);
    else if (dated) dated->Add(id);
  });
  if (tally != nullptr) tally->HandOverWhenFull();
}

}  // namespace lexovar
