// Word families: the forms of one word (Файл, Файла, Файлов; Shell, SHELL) counted as one, for
// showing and measuring only; the store keeps every form as it was counted.
//
// A family is known by its key: the word in lower case ("case" grouping), or the Snowball stem of
// the word in lower case ("forms" grouping), the stemmer chosen by the word's script (Cyrillic:
// Russian; Latin: English or the language asked for; Greek, Arabic, Armenian, Devanagari, Tamil:
// their own; other scripts: no stem, the word itself). Forms grouped without case keep the case
// shape (lower, Capitalised, CAPITALS) in the key, so Файлы and Файла meet but ФАЙЛ stays apart.
// Two lists grouped the same way give the same key to the same word, so an account and the total
// can be compared family by family.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/insights/insights.h"

struct sb_stemmer;

namespace lexovar {

struct TWordGrouping {
  bool Forms = false;  // word forms by their stem
  bool Case = false;   // THE, The, the as one
  bool Any() const { return Forms || Case; }
  bool operator==(const TWordGrouping&) const = default;
};

// "forms", "case", "forms,case" (either order, "" for none); throws std::runtime_error naming
// what is not understood.
TWordGrouping GroupingFromText(std::u16string_view text);
std::u16string GroupingText(TWordGrouping grouping);

// The Snowball languages that the options may choose for words in Latin letters.
std::vector<std::string> LatinStemmerLanguages();

// The key of a word's family. Keeps one Snowball stemmer per language it met; one per thread.
class TFamilyKeys {
 public:
  // `latinLanguage`: a Snowball language name ("english", "german", …); "" or an unknown one
  // stems Latin words in English.
  TFamilyKeys(TWordGrouping grouping, std::string latinLanguage = "english");
  ~TFamilyKeys();
  TFamilyKeys(const TFamilyKeys&) = delete;
  TFamilyKeys& operator=(const TFamilyKeys&) = delete;

  // Appends the key of `word` to `key`.
  void AppendKey(std::u16string_view word, std::u16string& key);
  std::u16string KeyOf(std::u16string_view word);

 private:
  sb_stemmer* StemmerFor(std::u16string_view lowerWord);
  void AppendStem(std::u16string_view lowerWord, std::u16string& key);

  TWordGrouping FGrouping;
  std::string FLatinLanguage;
  std::vector<std::pair<int, sb_stemmer*>> FStemmers;  // by ICU script code; null: none
  std::u16string FLower;
  std::string FUtf8;
};

// The families of one word list.
struct TWordFamilies {
  std::unique_ptr<std::u16string> KeyText;  // the keys, on the heap so that moving keeps views valid
  // One entry per family: its key and the sum of its forms' counts, in key order, so that it can
  // go wherever a word list goes (richness, key words, top words).
  TWordCounts Words;
  // Per family: its most used form (equal counts: the first in word order).
  std::vector<std::u16string_view> Shown;
  // Per family i: its forms are Forms[FormStart[i] .. FormStart[i + 1]), most used first.
  std::vector<uint32_t> FormStart;
  TWordCounts Forms;

  // The index of the family with this key, or Words.size() when none has it.
  size_t FamilyOf(std::u16string_view key) const;
  // The most used form of the family with this key, or the key itself when no family has it.
  std::u16string_view ShownOf(std::u16string_view key) const;
  size_t FormCount(size_t family) const { return FormStart[family + 1] - FormStart[family]; }
  std::span<const std::pair<std::u16string_view, int32_t>> FormsOf(size_t family) const {
    return std::span(Forms).subspan(FormStart[family], FormCount(family));
  }
};

// Groups `words` (any order; counts of 0 or below left out). The forms and shown words are views
// into `words`' text, which must outlive the result. With no grouping each word is its own family.
TWordFamilies GroupWords(const TWordCounts& words, TWordGrouping grouping, const std::string& latinLanguage = "english");

// The families of `words` as GroupWords gives them with their keys and counts only (Words and
// KeyText; no forms, Shown or FormStart): for a list whose forms are never shown, such as the
// total beside an account.
TWordFamilies FamilyCountsOf(const TWordCounts& words, TWordGrouping grouping, const std::string& latinLanguage = "english");

// The families' indices, most used first, equal counts in the order of their most used forms (the
// order of every listing of words), at most `limit` of them. `hidden`: one flag per family, those
// flagged left out; null: none.
std::vector<uint32_t> FamiliesInUseOrder(const TWordFamilies& families, const std::vector<bool>* hidden = nullptr,
                                         size_t limit = SIZE_MAX);
// The families in that order, named by their most used form with the count of all their forms.
TWordCounts FamiliesByUse(const TWordFamilies& families, const std::vector<bool>* hidden = nullptr);

}  // namespace lexovar
