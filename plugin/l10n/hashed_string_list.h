// A list of text lines with two hash indexes built on demand: one over whole lines (IndexOf),
// one over the lines' names, the text before the first "=" (IndexOfName; lines without "=" are
// not indexed). A change marks both stale; the next lookup rebuilds the one it needs. A
// case-insensitive list hashes and compares the upper-case forms.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plugin/l10n/string_hash.h"

namespace lexovar {

class TTntHashedStringList {
 public:
  explicit TTntHashedStringList(bool caseSensitive = false);

  size_t Count() const { return FLines.size(); }
  const std::u16string& Line(size_t index) const { return FLines[index]; }
  const std::vector<std::u16string>& Lines() const { return FLines; }
  void Add(std::u16string line);
  void SetLine(size_t index, std::u16string line);
  void Delete(size_t index);
  void Clear();

  // The line's name (before the first "="; empty without "=") and value (after it).
  static std::u16string_view NameOf(std::u16string_view line);
  static std::u16string_view ValueOf(std::u16string_view line);

  // The index of the last line equal to `line` / whose name is `name`; -1 when there is none.
  int32_t IndexOf(std::u16string_view line) const;
  int32_t IndexOfName(std::u16string_view name) const;

 private:
  std::u16string HashKey(std::u16string_view text) const;
  void Changed();

  bool FCaseSensitive;
  std::vector<std::u16string> FLines;
  mutable TTntStringHash FLineHash;
  mutable TTntStringHash FNameHash;
  mutable bool FLineHashValid = false;
  mutable bool FNameHashValid = false;
};

}  // namespace lexovar
