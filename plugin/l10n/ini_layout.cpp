// The INI layout as the direct file reads it.
#include "plugin/l10n/ini_layout.h"

#include "platform/text_file.h"
#include "platform/unicode_case.h"

namespace lexovar {

std::u16string_view TrimSpaces(std::u16string_view text) {
  size_t start = 0;
  size_t end = text.size();
  while (start < end && text[start] <= u' ') ++start;
  while (end > start && text[end - 1] <= u' ') --end;
  return text.substr(start, end - start);
}

std::u16string JoinWithCrLf(const std::vector<std::u16string>& lines) {
  std::u16string text;
  for (const std::u16string& line : lines) {
    text += line;
    // The last line gets CR LF too: {"a", "b"} gives "a\r\nb\r\n".
    text += u"\r\n";
  }
  return text;
}

namespace {

bool SameName(std::u16string_view left, std::u16string_view right) {
  // Lengths are compared first, so names of different lengths fail without upper-casing; "english"
  // and "ENGLISH" match.
  return left.size() == right.size() && UpperUnits(left) == UpperUnits(right);
}

void ParseLine(IniLayout& layout, size_t lineNumber) {
  std::u16string_view line = TrimSpaces(layout.Lines[lineNumber]);
  if (line.empty() || line.front() == u';') return;
  size_t closing = line.find(u']');
  // A "[" line without "]" falls through and, if it holds "=", is read as a key; text after "]" is
  // dropped.
  if (line.front() == u'[' && closing != std::u16string_view::npos) {
    // EndLine stays 0 until Parse has seen the next section.
    layout.Sections.push_back({std::u16string(TrimSpaces(line.substr(1, closing - 1))), lineNumber, 0, {}});
    return;
  }
  // The first "=" splits, so "a=b=c" gives key "a" with value "b=c".
  size_t separator = line.find(u'=');
  if (layout.Sections.empty() || separator == std::u16string_view::npos) return;
  std::u16string_view name = TrimSpaces(line.substr(0, separator));
  if (name.empty()) return;
  IniLayout::Section& section = layout.Sections.back();
  // Duplicate keys are all kept; FindKey returns the earlier one.
  section.Keys.push_back({std::u16string(name), std::u16string(TrimSpaces(line.substr(separator + 1))), lineNumber});
}

}  // namespace

IniLayout IniLayout::Parse(std::u16string_view text) {
  IniLayout layout;
  layout.Lines = SplitLines(text);
  for (size_t line = 0; line < layout.Lines.size(); ++line) ParseLine(layout, line);
  for (size_t section = 0; section < layout.Sections.size(); ++section) {
    bool last = section + 1 == layout.Sections.size();
    layout.Sections[section].EndLine = last ? layout.Lines.size() : layout.Sections[section + 1].Line;
  }
  return layout;
}

// The pointer stays valid only while Sections is not resized.
const IniLayout::Section* IniLayout::FindSection(std::u16string_view name) const {
  for (const Section& section : Sections) {
    if (SameName(section.Name, name)) return &section;
  }
  return nullptr;
}

const IniLayout::Key* IniLayout::FindKey(const Section& section, std::u16string_view name) {
  for (const Key& key : section.Keys) {
    if (SameName(key.Name, name)) return &key;
  }
  return nullptr;
}

std::u16string IniLayout::Text() const { return JoinWithCrLf(Lines); }

}  // namespace lexovar
