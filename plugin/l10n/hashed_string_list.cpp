// A list of text lines with two hash indexes built on demand.
#include "plugin/l10n/hashed_string_list.h"

#include "platform/unicode_case.h"

namespace lexovar {

TTntHashedStringList::TTntHashedStringList(bool caseSensitive) : FCaseSensitive(caseSensitive) {}

void TTntHashedStringList::Add(std::u16string line) {
  FLines.push_back(std::move(line));
  Changed();
}

void TTntHashedStringList::SetLine(size_t index, std::u16string line) {
  FLines.at(index) = std::move(line);
  Changed();
}

void TTntHashedStringList::Delete(size_t index) {
  FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(index));
  Changed();
}

void TTntHashedStringList::Clear() {
  FLines.clear();
  Changed();
}

std::u16string_view TTntHashedStringList::NameOf(std::u16string_view line) {
  size_t separator = line.find(u'=');
  return separator == std::u16string_view::npos ? std::u16string_view() : line.substr(0, separator);
}

std::u16string_view TTntHashedStringList::ValueOf(std::u16string_view line) {
  size_t separator = line.find(u'=');
  return separator == std::u16string_view::npos ? std::u16string_view() : line.substr(separator + 1);
}

int32_t TTntHashedStringList::IndexOf(std::u16string_view line) const {
  if (!FLineHashValid) {
    FLineHash.Clear();
    // Rebuilt only when a change has made it stale; each line's index is added in order.
    for (size_t index = 0; index < FLines.size(); ++index) FLineHash.Add(HashKey(FLines[index]), static_cast<int32_t>(index));
    FLineHashValid = true;
  }
  return FLineHash.ValueOf(HashKey(line));
}

int32_t TTntHashedStringList::IndexOfName(std::u16string_view name) const {
  if (!FNameHashValid) {
    FNameHash.Clear();
    for (size_t index = 0; index < FLines.size(); ++index) {
      // Lines without "=" are skipped, because NameOf gives them an empty name. A line such as
      // "=x" is indexed under the empty name.
      if (FLines[index].find(u'=') != std::u16string::npos) FNameHash.Add(HashKey(NameOf(FLines[index])), static_cast<int32_t>(index));
    }
    FNameHashValid = true;
  }
  return FNameHash.ValueOf(HashKey(name));
}

std::u16string TTntHashedStringList::HashKey(std::u16string_view text) const {
  // Stored keys and looked-up keys both go through this, so in a case-insensitive list "abc" and
  // "ABC" give the same key.
  return FCaseSensitive ? std::u16string(text) : UpperUnits(text);
}

// Marks both indexes stale without rebuilding them, so a run of Adds costs a single rebuild at the
// next lookup.
void TTntHashedStringList::Changed() {
  FLineHashValid = false;
  FNameHashValid = false;
}

}  // namespace lexovar
