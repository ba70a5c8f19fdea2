// From a cleaned text to counted words: the text is cut at spaces (and a run of Chinese, Japanese,
// Thai, Lao, Khmer or Burmese by a dictionary), the word filters drop some tokens, each remaining
// token gets a capital first letter and adds one to its count in the account's word table and in
// `_total` of protocol 0.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "plugin/settings/settings.h"
#include "plugin/store/word_store.h"
#include "plugin/timeline/calendar.h"
#include "plugin/timeline/pending_timeline.h"

namespace lexovar {

// True when the token is to be dropped: a number without "$" (IgnoreNumbers), shorter than ShortWordLength UTF-16
// units (IgnoreShortWords), or in capitals (IgnoreCapitalWords: no lower-case letter and no letter of a script
// without case; tokens without letters included).
bool IsIgnoredWord(std::u16string_view token, const TSettings& settings);

// True when the whole token reads as a 32-bit integer: an optional sign, then decimal digits
// (of any script) worth -2147483648 to 2147483647, or one of "$", "x", "X", "0x", "0X" and one to eight
// hexadecimal digits.
bool ReadsAsInt32(std::u16string_view token);

// The live road: makes sure that `_total` of protocol 0 and the account `key` of `protocol` exist
// (even when no word counts), then counts every word of `cleanedText` into both, dated `sent`
// (now when none), and gives how many words counted. The text's tokens get their capital first
// letter in place.
size_t CountWords(std::u16string& cleanedText, uint8_t protocol, std::u16string_view key, const TSettings& settings,
                  std::optional<WallClockSeconds> sent = std::nullopt);
// The same into `account`, the word table of `key` that the caller found under the current
// StoreGeneration() and keeps between messages.
size_t CountWords(std::u16string& cleanedText, uint8_t protocol, std::u16string_view key, WordTable& account,
                  const TSettings& settings, std::optional<WallClockSeconds> sent = std::nullopt);

using TCleanTextCallback = std::function<void(std::u16string& text)>;
using TFilterWordCallback = std::function<bool(std::u16string_view token)>;

// The day under which the tally keeps the words of a message without a date.
inline constexpr int32_t UndatedDay = INT32_MIN;

// The words an import counted in each account (as stored, `_total` left out) by day, with its
// dated messages by hour of the week, so that the import can be taken back, from the stores and
// the timeline, without what was counted live or merged in meanwhile. It holds what was counted
// since it last handed its counts over: to its keeper (the import's words file), then the dated
// ones to the pending timeline, which takes them at the save. It hands over at each save (and
// when it ends), and whenever it holds many counts, so that its memory stays bounded.
class TCountedWordsTally : public IPendingCountsSource {
 public:
  struct TAccountCounts {
    TPendingDays Dated;      // with the dated messages by hour
    TWordDayCounts Undated;  // on day 0
    // True when the word's count takes a new place in memory.
    bool Add(uint32_t wordId, int32_t day) {
      return day == UndatedDay ? Undated.Add(wordId, 0, 1) : Dated.Counts.Add(wordId, day, 1);
    }
  };
  using TAccounts = std::map<std::pair<uint8_t, std::u16string>, TAccountCounts>;
  using TKeeper = std::function<void(const TAccounts& accounts)>;
  explicit TCountedWordsTally(TKeeper keeper = {}) : FKeeper(std::move(keeper)) { PendingTimeline().AddSource(this); }
  ~TCountedWordsTally() override;
  TCountedWordsTally(const TCountedWordsTally&) = delete;  // keeps an iterator into its map
  TCountedWordsTally& operator=(const TCountedWordsTally&) = delete;
  // Cheap when asked again for the account asked last: an import counts one chat at a time.
  TAccountCounts& Account(uint8_t protocol, std::u16string_view storedKey);
  void Add(TAccountCounts& account, uint32_t wordId, int32_t day) { FHeld += account.Add(wordId, day); }
  // Hands over once it holds more counts than it keeps in memory.
  void HandOverWhenFull() {
    if (FHeld >= MostHeld) HandOver();
  }
  void HandOver() override;

 private:
  // About 16 MB of (day, count) places and words.
  static constexpr size_t MostHeld = size_t{1} << 19;
  TKeeper FKeeper;
  TAccounts FAccounts;
  TAccounts::iterator FLast = FAccounts.end();
  size_t FHeld = 0;
};

// The import's counting of one message text (CountImportedText of the import window): the key
// loses the characters that file names cannot hold, the text is cleaned by `cleanText` (whose
// exception leaves with nothing of the text counted), and each token that `filterWord` keeps adds
// one to `wordCount` and is counted into `key` and `_total`, creating either entry only with its
// first counted word; a word new to the account adds one to `newWordCount`. The words are dated
// `written` when the message has a date, and added to `tally` when one is given.
void CountImportedText(std::u16string text, std::u16string_view key, uint8_t protocol,
                       const TCleanTextCallback& cleanText, const TFilterWordCallback& filterWord,
                       int64_t& wordCount, int64_t& newWordCount, std::optional<WallClockSeconds> written = std::nullopt);
// The same on the caller's text, cleaned and cut in place: a reader that keeps one buffer for
// every message allocates nothing per message.
void CountImportedTextInPlace(std::u16string& text, std::u16string_view key, uint8_t protocol,
                              const TCleanTextCallback& cleanText, const TFilterWordCallback& filterWord,
                              int64_t& wordCount, int64_t& newWordCount, std::optional<WallClockSeconds> written = std::nullopt,
                              TCountedWordsTally* tally = nullptr);

}  // namespace lexovar
