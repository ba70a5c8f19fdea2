// The INI layout as the direct file reads it: "[name]" opens a section, "key=value" in a section
// is a key; spaces around names and values do not count; lines starting with ";" and lines
// before the first section are ignored. The lines themselves are kept so that a change rewrites
// the file with everything else as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lexovar {

// Without the spaces and control characters at both ends.
std::u16string_view TrimSpaces(std::u16string_view text);
// The lines joined, each followed by CR LF.
std::u16string JoinWithCrLf(const std::vector<std::u16string>& lines);

struct IniLayout {
  struct Key {
    std::u16string Name;
    std::u16string Value;
    size_t Line;
  };
  struct Section {
    std::u16string Name;
    size_t Line;     // the "[name]" line
    size_t EndLine;  // the next section's line, or the end of the file
    std::vector<Key> Keys;
  };

  std::vector<std::u16string> Lines;
  std::vector<Section> Sections;

  static IniLayout Parse(std::u16string_view text);
  // The first section / key of that name, without regard to case; null when there is none.
  const Section* FindSection(std::u16string_view name) const;
  static const Key* FindKey(const Section& section, std::u16string_view name);
  // The lines joined, each followed by CR LF.
  std::u16string Text() const;
};

}  // namespace lexovar
