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

#include <compare>
#include <cstdint>
#include <iterator>
#include <memory>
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

// A family's forms, or every family's forms one family after another: words of the list grouped,
// named by their index in it, read as (word, count) pairs.
class TFormList {
 public:
  using value_type = std::pair<std::u16string_view, int32_t>;
  class iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = TFormList::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = value_type;
    iterator() = default;
    iterator(const value_type* words, const uint32_t* at) : FWords(words), FAt(at) {}
    value_type operator*() const { return FWords[*FAt]; }
    value_type operator[](difference_type i) const { return FWords[FAt[i]]; }
    iterator& operator++() { ++FAt; return *this; }
    iterator operator++(int) { iterator was = *this; ++FAt; return was; }
    iterator& operator--() { --FAt; return *this; }
    iterator operator--(int) { iterator was = *this; --FAt; return was; }
    iterator& operator+=(difference_type n) { FAt += n; return *this; }
    iterator& operator-=(difference_type n) { FAt -= n; return *this; }
    friend iterator operator+(iterator it, difference_type n) { return it += n; }
    friend iterator operator+(difference_type n, iterator it) { return it += n; }
    friend iterator operator-(iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const iterator& a, const iterator& b) { return a.FAt - b.FAt; }
    friend bool operator==(const iterator& a, const iterator& b) { return a.FAt == b.FAt; }
    friend auto operator<=>(const iterator& a, const iterator& b) { return a.FAt <=> b.FAt; }

   private:
    const value_type* FWords = nullptr;
    const uint32_t* FAt = nullptr;
  };
  using const_iterator = iterator;

  TFormList() = default;
  TFormList(const value_type* words, const uint32_t* begin, size_t size) : FWords(words), FBegin(begin), FSize(size) {}
  size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  value_type operator[](size_t i) const { return FWords[FBegin[i]]; }
  value_type front() const { return (*this)[0]; }
  iterator begin() const { return {FWords, FBegin}; }
  iterator end() const { return {FWords, FBegin + FSize}; }

 private:
  const value_type* FWords = nullptr;
  const uint32_t* FBegin = nullptr;
  size_t FSize = 0;
};

// Per family, its most used form.
class TShownForms {
 public:
  TShownForms() = default;
  TShownForms(const TFormList::value_type* words, const uint32_t* formWords, const uint32_t* formStart, size_t families)
      : FWords(words), FFormWords(formWords), FFormStart(formStart), FSize(families) {}
  size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  std::u16string_view operator[](size_t family) const { return FWords[FFormWords[FFormStart[family]]].first; }

 private:
  const TFormList::value_type* FWords = nullptr;
  const uint32_t* FFormWords = nullptr;
  const uint32_t* FFormStart = nullptr;
  size_t FSize = 0;
};

// The families of one word list. Their forms are indices into the list grouped, so that a result
// costs a few bytes a word; the list's entries (not only their text) must outlive it, wherever
// the vector that holds them is moved.
struct TWordFamilies {
  // The text the keys are views into: the key book's, shared while a result needs it, or the
  // result's own.
  std::shared_ptr<const std::u16string> KeyText;
  // One entry per family: its key and the sum of its forms' counts, in key order, so that it can
  // go wherever a word list goes (richness, key words, top words).
  TWordCounts Words;
  // Per family i: its forms are FormWords[FormStart[i] .. FormStart[i + 1]), most used first
  // (equal counts: in word order), each the index of a word of the list grouped.
  std::vector<uint32_t> FormStart;
  std::vector<uint32_t> FormWords;
  // Per family: its most used form. All families' forms, as FormWords names them.
  TShownForms Shown;
  TFormList Forms;

  TWordFamilies() = default;
  TWordFamilies(TWordFamilies&&) = default;
  TWordFamilies& operator=(TWordFamilies&&) = default;
  // Leaves the memory of its lists (when it has forms) to the next result grouped.
  ~TWordFamilies();

  // The index of the family with this key, or Words.size() when none has it.
  size_t FamilyOf(std::u16string_view key) const;
  // The most used form of the family with this key, or the key itself when no family has it.
  std::u16string_view ShownOf(std::u16string_view key) const;
  size_t FormCount(size_t family) const { return FormStart[family + 1] - FormStart[family]; }
  TFormList FormsOf(size_t family) const {
    return TFormList(FGrouped, FormWords.data() + FormStart[family], FormCount(family));
  }
  // Points Shown and Forms at the lists, once they are filled; `grouped`: the list's entries.
  void Seal(const TFormList::value_type* grouped);

 private:
  const TFormList::value_type* FGrouped = nullptr;
};

// Groups `words` (any order; counts of 0 or below left out). The forms and shown words are read
// from `words`' entries, which must outlive the result. With no grouping each word is its own family.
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
