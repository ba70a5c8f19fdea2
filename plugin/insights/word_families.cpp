// Word families: the forms of one word counted as one, for showing and measuring only.
#include "plugin/insights/word_families.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>

#include <libstemmer.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include "platform/utf.h"
#include "plugin/insights/family_key_book.h"

namespace lexovar {

namespace {

// Between a stem and its case shape in a key: no word holds it.
constexpr char16_t ShapeMark = u'\u0001';

// The Snowball language of the words of a script other than Latin, where Snowball has one.
const char* LanguageOfScript(UScriptCode script) {
  switch (script) {
    case USCRIPT_CYRILLIC: return "russian";
    case USCRIPT_GREEK: return "greek";
    case USCRIPT_ARABIC: return "arabic";
    case USCRIPT_ARMENIAN: return "armenian";
    case USCRIPT_DEVANAGARI: return "hindi";
    case USCRIPT_TAMIL: return "tamil";
    default: return nullptr;
  }
}

bool IsAsciiLetter(char16_t unit) { return (unit | 0x20) >= u'a' && (unit | 0x20) <= u'z'; }

// The script of the first letter that belongs to one.
UScriptCode ScriptOf(std::u16string_view word) {
  for (size_t i = 0; i < word.size();) {
    // Most words start in ASCII: no table to look up.
    if (word[i] < 0x80) {
      if (IsAsciiLetter(word[i])) return USCRIPT_LATIN;
      ++i;
      continue;
    }
    UChar32 c;
    U16_NEXT(word.data(), i, word.size(), c);
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &status);
    if (U_SUCCESS(status) && script != USCRIPT_COMMON && script != USCRIPT_INHERITED) return script;
  }
  return USCRIPT_COMMON;
}

template <typename Map>
void AppendMapped(std::u16string_view word, std::u16string& out, Map map) {
  for (size_t i = 0; i < word.size();) {
    const char16_t unit = word[i];
    if (unit < 0x80) {
      out += static_cast<char16_t>(map(unit));
      ++i;
      continue;
    }
    UChar32 c;
    U16_NEXT(word.data(), i, word.size(), c);
    c = map(c);
    if (U_IS_BMP(c)) {
      out += static_cast<char16_t>(c);
    } else {
      out += static_cast<char16_t>(U16_LEAD(c));
      out += static_cast<char16_t>(U16_TRAIL(c));
    }
  }
}

void AppendLower(std::u16string_view word, std::u16string& out) {
  AppendMapped(word, out, [](UChar32 c) { return c >= u'A' && c <= u'Z' ? c + 0x20 : c < 0x80 ? c : u_tolower(c); });
}

UChar32 Upper(UChar32 c) { return c >= u'a' && c <= u'z' ? c - 0x20 : c < 0x80 ? c : u_toupper(c); }

// The case shape of a word beside its lower-case form: "" for lower case, "T" for a capital first
// letter, "U" for capitals; any other mix keeps the word itself, so it is grouped with no other.
void AppendCaseShape(std::u16string_view word, std::u16string_view lower, std::u16string& key) {
  if (word == lower) return;
  key += ShapeMark;
  thread_local std::u16string shaped;
  shaped.clear();
  size_t first = 0;
  U16_FWD_1(word.data(), first, word.size());
  AppendMapped(word.substr(0, first), shaped, Upper);
  shaped += lower.substr(std::min(first, lower.size()));
  if (shaped == word) {
    key += u'T';
    return;
  }
  shaped.clear();
  AppendMapped(word, shaped, Upper);
  if (shaped == word) {
    key += u'U';
    return;
  }
  key += u'M';
  key += word;
}

int32_t AddCounts(int32_t sum, int32_t count) {
  return static_cast<int32_t>(std::min<int64_t>(int64_t{sum} + count, std::numeric_limits<int32_t>::max()));
}

}  // namespace

TWordGrouping GroupingFromText(std::u16string_view text) {
  TWordGrouping grouping;
  while (!text.empty()) {
    const size_t comma = text.find(u',');
    const std::u16string_view part = text.substr(0, comma);
    if (part == u"forms") {
      grouping.Forms = true;
    } else if (part == u"case") {
      grouping.Case = true;
    } else if (!part.empty()) {
      throw std::runtime_error("Unknown grouping \"" + Utf16ToUtf8(part) + "\" (write forms, case or both).");
    }
    if (comma == std::u16string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return grouping;
}

std::u16string GroupingText(TWordGrouping grouping) {
  if (grouping.Forms && grouping.Case) return u"forms,case";
  return grouping.Forms ? u"forms" : grouping.Case ? u"case" : u"";
}

std::vector<std::string> LatinStemmerLanguages() {
  std::vector<std::string> languages;
  for (const char** name = sb_stemmer_list(); *name != nullptr; ++name) {
    const std::string language(*name);
    const bool otherScript = language == "russian" || language == "greek" || language == "arabic" ||
                             language == "armenian" || language == "hindi" || language == "tamil" ||
                             language == "nepali" || language == "yiddish" || language == "serbian";
    if (!otherScript) languages.push_back(language);
  }
  return languages;
}

TFamilyKeys::TFamilyKeys(TWordGrouping grouping, std::string latinLanguage)
    : FGrouping(grouping), FLatinLanguage(std::move(latinLanguage)) {}

TFamilyKeys::~TFamilyKeys() {
  for (auto& [script, stemmer] : FStemmers) sb_stemmer_delete(stemmer);
}

sb_stemmer* TFamilyKeys::StemmerFor(std::u16string_view lowerWord) {
  const UScriptCode script = ScriptOf(lowerWord);
  for (const auto& [known, stemmer] : FStemmers)
    if (known == script) return stemmer;
  sb_stemmer* stemmer = nullptr;
  if (script == USCRIPT_LATIN) {
    stemmer = sb_stemmer_new(FLatinLanguage.c_str(), nullptr);
    if (stemmer == nullptr) stemmer = sb_stemmer_new("english", nullptr);
  } else if (const char* language = LanguageOfScript(script)) {
    stemmer = sb_stemmer_new(language, nullptr);
  }
  FStemmers.emplace_back(script, stemmer);
  return stemmer;
}

void TFamilyKeys::AppendStem(std::u16string_view lowerWord, std::u16string& key) {
  sb_stemmer* stemmer = StemmerFor(lowerWord);
  if (stemmer == nullptr) {
    key += lowerWord;
    return;
  }
  FUtf8.clear();
  AppendUtf8(lowerWord, FUtf8);
  const sb_symbol* stem = sb_stemmer_stem(stemmer, reinterpret_cast<const sb_symbol*>(FUtf8.data()), static_cast<int>(FUtf8.size()));
  // Out of memory inside the stemmer: the word stands for itself.
  const size_t start = key.size();
  if (stem != nullptr && AppendUtf8ToUtf16(std::string_view(reinterpret_cast<const char*>(stem),
                                                            static_cast<size_t>(sb_stemmer_length(stemmer))), key))
    return;
  key.resize(start);
  key += lowerWord;
}

void TFamilyKeys::AppendKey(std::u16string_view word, std::u16string& key) {
  if (!FGrouping.Any()) {
    key += word;
    return;
  }
  FLower.clear();
  AppendLower(word, FLower);
  if (!FGrouping.Forms) {
    key += FLower;
    return;
  }
  const size_t start = key.size();
  AppendStem(FLower, key);
  // A stem never empties a word: a stemmer's odd answer keeps the word apart.
  if (key.size() == start) key += FLower;
  if (!FGrouping.Case) AppendCaseShape(word, FLower, key);
}

std::u16string TFamilyKeys::KeyOf(std::u16string_view word) {
  std::u16string key;
  AppendKey(word, key);
  return key;
}

size_t TWordFamilies::FamilyOf(std::u16string_view key) const {
  const auto found = std::lower_bound(Words.begin(), Words.end(), key,
                                      [](const auto& entry, std::u16string_view wanted) { return entry.first < wanted; });
  return found == Words.end() || found->first != key ? Words.size() : static_cast<size_t>(found - Words.begin());
}

std::u16string_view TWordFamilies::ShownOf(std::u16string_view key) const {
  const size_t family = FamilyOf(key);
  return family >= Shown.size() ? key : Shown[family];
}

void TWordFamilies::Seal(const TFormList::value_type* grouped) {
  FGrouped = grouped;
  Shown = TShownForms(grouped, FormWords.data(), FormStart.data(), FormStart.empty() ? 0 : FormStart.size() - 1);
  Forms = TFormList(grouped, FormWords.data(), FormWords.size());
}

namespace {

// The lists of the result given up last, whose memory the next result takes: the windows and
// the report group lists of about the same length again and again, and memory taken anew is a
// large part of a grouping's time. Never destroyed, so that results destroyed at exit can still
// give theirs.
struct TFamilyRoom {
  std::mutex Lock;
  TWordCounts Words;
  std::vector<uint32_t> FormStart, FormWords;
};
TFamilyRoom& SpareRoom() {
  static TFamilyRoom* room = new TFamilyRoom;
  return *room;
}

// A result whose lists are empty, with the spare memory.
TWordFamilies FamiliesInSpareRoom() {
  TWordFamilies families;
  TFamilyRoom& room = SpareRoom();
  const std::lock_guard lock(room.Lock);
  families.Words.swap(room.Words);
  families.FormStart.swap(room.FormStart);
  families.FormWords.swap(room.FormWords);
  families.Words.clear();
  families.FormStart.clear();
  families.FormWords.clear();
  return families;
}

}  // namespace

TWordFamilies::~TWordFamilies() {
  // Keys and counts alone (a total's, kept under its stamp while shown) are not kept: the lists
  // grouped again are an account's.
  if (FormWords.capacity() == 0) return;
  const size_t capacity = Words.capacity() * sizeof(Words[0]) + FormWords.capacity() * sizeof(uint32_t);
  TFamilyRoom& room = SpareRoom();
  const std::lock_guard lock(room.Lock);
  if (capacity <= room.Words.capacity() * sizeof(Words[0]) + room.FormWords.capacity() * sizeof(uint32_t)) return;
  room.Words.swap(Words);
  room.FormStart.swap(FormStart);
  room.FormWords.swap(FormWords);
}

namespace {

// Groups `words`, `appendKey(i, keys)` appending the key of word i.
template <typename AppendKey>
TWordFamilies GroupByKeys(const TWordCounts& words, AppendKey appendKey) {
  struct Entry {
    uint64_t Prefix;
    uint32_t KeyStart, KeyLength, Word;
  };
  auto keyText = std::make_shared<std::u16string>();
  std::u16string& keys = *keyText;
  std::vector<Entry> entries;
  entries.reserve(words.size());
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i].second <= 0) continue;
    const size_t start = keys.size();
    appendKey(i, keys);
    entries.push_back({0, static_cast<uint32_t>(start), static_cast<uint32_t>(keys.size() - start), static_cast<uint32_t>(i)});
  }
  const std::u16string_view all(keys);
  auto keyOf = [&all](const Entry& entry) { return all.substr(entry.KeyStart, entry.KeyLength); };
  for (Entry& entry : entries) entry.Prefix = KeyPrefix(keyOf(entry));
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    if (a.Prefix != b.Prefix) return a.Prefix < b.Prefix;
    if (const int order = keyOf(a).compare(keyOf(b)); order != 0) return order < 0;
    const auto& [wordA, countA] = words[a.Word];
    const auto& [wordB, countB] = words[b.Word];
    return countA != countB ? countA > countB : wordA < wordB;
  });
  TWordFamilies families = FamiliesInSpareRoom();
  families.KeyText = std::move(keyText);
  families.FormWords.reserve(entries.size());
  families.Words.reserve(entries.size());
  families.FormStart.reserve(entries.size() + 1);
  for (size_t first = 0; first < entries.size();) {
    const std::u16string_view key = keyOf(entries[first]);
    families.FormStart.push_back(static_cast<uint32_t>(families.FormWords.size()));
    int32_t sum = 0;
    size_t next = first;
    for (; next < entries.size() && keyOf(entries[next]) == key; ++next) {
      sum = AddCounts(sum, words[entries[next].Word].second);
      families.FormWords.push_back(entries[next].Word);
    }
    families.Words.emplace_back(key, sum);
    first = next;
  }
  families.FormStart.push_back(static_cast<uint32_t>(families.FormWords.size()));
  families.Seal(words.data());
  return families;
}

// The families of a list in word order from its words' booked keys: the same as GroupByKeys
// gives, the order of the keys taken from their ranks, the keys viewed in the book's text.
TWordFamilies FamiliesOfBooked(const TWordCounts& words, const TBookedList& booked) {
  const std::vector<uint64_t>& order = booked.InKeyOrder();
  TWordFamilies families = FamiliesInSpareRoom();
  families.KeyText = booked.Text();
  TWordCounts& sums = families.Words;
  std::vector<uint32_t>& formStart = families.FormStart;
  std::vector<uint32_t>& formWords = families.FormWords;
  sums.reserve(order.size());
  formStart.reserve(order.size() + 1);
  formWords.reserve(order.size());
  for (size_t first = 0; first < order.size();) {
    const uint64_t rank = order[first] >> 32;
    const auto formsStart = static_cast<uint32_t>(formWords.size());
    int32_t sum = 0;
    size_t next = first;
    for (; next < order.size() && order[next] >> 32 == rank; ++next) {
      const auto word = static_cast<uint32_t>(order[next]);
      sum = AddCounts(sum, words[word].second);
      formWords.push_back(word);
    }
    // Most used first; equal counts stay in word order.
    if (next - first > 1)
      std::stable_sort(formWords.begin() + formsStart, formWords.end(),
                       [&words](uint32_t a, uint32_t b) { return words[a].second > words[b].second; });
    formStart.push_back(formsStart);
    sums.emplace_back(booked.KeyOf(static_cast<uint32_t>(order[first])), sum);
    first = next;
  }
  formStart.push_back(static_cast<uint32_t>(formWords.size()));
  families.Seal(words.data());
  return families;
}

// The keys and counts of the families of a list from its words' booked keys, summed by rank: the
// words need no ordering.
TWordFamilies FamilyCountsOfBooked(const TWordCounts& words, const TBookedList& booked) {
  constexpr uint32_t NoWord = UINT32_MAX;
  std::vector<int32_t> sums(booked.Ranks(), 0);
  std::vector<uint32_t> wordOfRank(booked.Ranks(), NoWord);
  for (uint32_t i = 0; i < words.size(); ++i) {
    if (!booked.Booked(i)) continue;
    const uint32_t rank = booked.RankOf(i);
    sums[rank] = AddCounts(sums[rank], words[i].second);
    wordOfRank[rank] = i;
  }
  TWordFamilies families;
  families.KeyText = booked.Text();
  size_t counted = 0;
  for (const uint32_t word : wordOfRank) counted += word != NoWord;
  families.Words.reserve(counted);
  for (uint32_t rank = 0; rank < wordOfRank.size(); ++rank)
    if (wordOfRank[rank] != NoWord) families.Words.emplace_back(booked.KeyOf(wordOfRank[rank]), sums[rank]);
  families.Seal(words.data());
  return families;
}

// Groups a list by the process's key book, with its forms or only the families' keys and counts;
// nothing when the book cannot serve it.
std::optional<TWordFamilies> GroupByBook(const TWordCounts& words, TWordGrouping grouping, const std::string& latinLanguage,
                                         bool withForms = true) {
  std::optional<TWordFamilies> families;
  if (!grouping.Any()) return families;
  WithBookedKeys(words, grouping, latinLanguage, [&](const TBookedList& booked) {
    // Summing by rank passes over every rank of the book: for a list that holds most of them.
    const bool byRank = !withForms && booked.Ranks() / 4 <= words.size();
    families = byRank ? FamilyCountsOfBooked(words, booked) : FamiliesOfBooked(words, booked);
  });
  return families;
}

}  // namespace

TWordFamilies GroupWords(const TWordCounts& words, TWordGrouping grouping, const std::string& latinLanguage) {
  if (auto booked = GroupByBook(words, grouping, latinLanguage)) return std::move(*booked);
  TFamilyKeys keyer(grouping, latinLanguage);
  return GroupByKeys(words, [&](size_t i, std::u16string& keys) { keyer.AppendKey(words[i].first, keys); });
}

TWordFamilies FamilyCountsOf(const TWordCounts& words, TWordGrouping grouping, const std::string& latinLanguage) {
  TWordFamilies families;
  if (auto booked = GroupByBook(words, grouping, latinLanguage, false)) {
    families = std::move(*booked);
  } else {
    families = GroupWords(words, grouping, latinLanguage);
  }
  families.FormStart = {};
  families.FormWords = {};
  families.Seal(words.data());
  return families;
}

std::vector<uint32_t> FamiliesInUseOrder(const TWordFamilies& families, const std::vector<bool>* hidden, size_t limit) {
  std::vector<uint32_t> order;
  order.reserve(families.Words.size());
  for (size_t i = 0; i < families.Words.size(); ++i)
    if (hidden == nullptr || !(*hidden)[i]) order.push_back(static_cast<uint32_t>(i));
  const auto moreUsed = [&families](uint32_t a, uint32_t b) {
    const int32_t countA = families.Words[a].second, countB = families.Words[b].second;
    return countA != countB ? countA > countB : families.Shown[a] < families.Shown[b];
  };
  if (limit < order.size()) {
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(limit), order.end(), moreUsed);
    order.resize(limit);
  } else {
    std::sort(order.begin(), order.end(), moreUsed);
  }
  return order;
}

TWordCounts FamiliesByUse(const TWordFamilies& families, const std::vector<bool>* hidden) {
  TWordCounts rows;
  const std::vector<uint32_t> order = FamiliesInUseOrder(families, hidden);
  rows.reserve(order.size());
  for (const uint32_t family : order) rows.emplace_back(families.Shown[family], families.Words[family].second);
  return rows;
}

}  // namespace lexovar
