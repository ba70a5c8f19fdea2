// INI files with Unicode section names, key names and values.
#include "plugin/l10n/ini_files.h"

#include <filesystem>
#include <optional>

#include "platform/ansi_codepage.h"
#include "platform/files.h"
#include "platform/text_file.h"
#include "plugin/common/texts.h"

namespace lexovar {

namespace {

// Returns nothing for empty or non-hex text. For example, "FFFFFFFF" gives -1, and "100000000" is
// rejected as too big.
std::optional<int32_t> ParseHex(std::u16string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char16_t unit : digits) {
    int digit = unit >= u'0' && unit <= u'9'   ? unit - u'0'
                : unit >= u'a' && unit <= u'f' ? unit - u'a' + 10
                : unit >= u'A' && unit <= u'F' ? unit - u'A' + 10
                                                : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(digit);
    // The check after each digit keeps the value far below the limit of uint64_t.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  // Going through uint32_t turns values of 0x80000000 and above into negative numbers.
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

std::optional<int32_t> ParseIniInteger(std::u16string_view text) {
  // Only spaces are skipped, not tabs; text made only of spaces becomes empty.
  text.remove_prefix(std::min(text.find_first_not_of(u' '), text.size()));
  // "0x" with no digits is too short for this branch and goes to the decimal parse.
  if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) return ParseHex(text.substr(2));
  int32_t value = 0;
  if (!ParseInt32(text, value)) return std::nullopt;
  return value;
}

// No spaces around "=": ("a", "1") gives "a=1".
std::u16string KeyLine(std::u16string_view key, std::u16string_view value) {
  std::u16string line(key);
  line += u'=';
  line += value;
  return line;
}

// The direct file's bytes are ANSI text; a UTF-8 mark that an editor added is not part of it.
std::u16string DecodeIniBytes(std::string_view bytes) {
  // The UTF-8 mark is dropped, but the rest is still decoded as ANSI.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  return FromAnsi(bytes);
}

}  // namespace

int32_t TTntCustomIniFile::ReadInteger(std::u16string_view section, std::u16string_view key, int32_t defaultValue) const {
  // A missing key reads as the empty default, and anything that does not parse gives defaultValue.
  return ParseIniInteger(ReadString(section, key, u"")).value_or(defaultValue);
}

void TTntCustomIniFile::WriteInteger(std::u16string_view section, std::u16string_view key, int32_t value) {
  WriteString(section, key, IntToText(value));
}

bool TTntCustomIniFile::ReadBool(std::u16string_view section, std::u16string_view key, bool defaultValue) const {
  // The default is passed as 1 or 0, so a missing or unparsable value gives defaultValue back; "2"
  // reads as true.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TTntCustomIniFile::WriteBool(std::u16string_view section, std::u16string_view key, bool value) {
  WriteString(section, key, value ? u"1" : u"0");
}

bool TTntCustomIniFile::SectionExists(std::u16string_view section) const { return !ReadSection(section).empty(); }

// The parsed file and what it was parsed from.
struct TTntIniFile::Snapshot {
  // False for a missing file and for one that could not be read.
  bool Exists = false;
  uint64_t Size = 0;
  std::filesystem::file_time_type Modified;
  IniLayout Layout;
};

TTntIniFile::TTntIniFile(std::string fileName) : TTntCustomIniFile(std::move(fileName)) {}

TTntIniFile::~TTntIniFile() = default;

// Compares existence, size and write time with the snapshot and reparses only when one of them
// differs. The reference it returns lasts until the next reparse or Rewrite.
const IniLayout& TTntIniFile::Current() const {
  std::error_code error;
  std::filesystem::path path(FileName());
  auto modified = std::filesystem::last_write_time(path, error);
  // A file counts as existing only when its write time can be read and it is a regular file.
  bool exists = !error && std::filesystem::is_regular_file(path, error);
  uint64_t size = exists ? std::filesystem::file_size(path, error) : 0;
  exists = exists && !error;
  if (FSnapshot && FSnapshot->Exists == exists && FSnapshot->Size == size && FSnapshot->Modified == modified) {
    return FSnapshot->Layout;
  }
  auto snapshot = std::make_unique<Snapshot>();
  snapshot->Exists = exists;
  snapshot->Size = size;
  snapshot->Modified = modified;
  try {
    // A missing file gives an empty layout.
    if (exists) snapshot->Layout = IniLayout::Parse(DecodeIniBytes(ReadWholeFile(FileName())));
  } catch (const std::exception&) {
    // Unreadable reads as missing: every read gives its default.
    snapshot->Exists = false;
  }
  FSnapshot = std::move(snapshot);
  return FSnapshot->Layout;
}

void TTntIniFile::Rewrite(IniLayout layout) {
  try {
    WriteFileAtomically(FileName(), ToAnsi(layout.Text()));
  } catch (const std::exception&) {
    // Any failure while writing becomes EIniFileException with the file's name.
    throw EIniFileException("Unable to write to " + FileName());
  }
  // Dropped so the next read parses the new file, even if its size and time look unchanged.
  FSnapshot.reset();
}

std::u16string TTntIniFile::ReadString(std::u16string_view section, std::u16string_view key,
                                       std::u16string_view defaultValue) const {
  const IniLayout::Section* found = Current().FindSection(section);
  const IniLayout::Key* value = found == nullptr ? nullptr : IniLayout::FindKey(*found, key);
  if (value == nullptr) return std::u16string(defaultValue);
  // For example, a value of 3000 characters comes back as its first 2047.
  return value->Value.substr(0, MaxValueLength);
}

std::vector<std::u16string> TTntIniFile::ReadSection(std::u16string_view section) const {
  std::vector<std::u16string> names;
  const IniLayout::Section* found = Current().FindSection(section);
  if (found == nullptr) return names;
  // For example, the names "a" and "bc" use 1 + 2 + 3 = 6 characters.
  size_t used = 1;  // the list's closing separator
  for (const IniLayout::Key& key : found->Keys) {
    used += key.Name.size() + 1;
    // Stops at the first name that does not fit, so shorter names after it are left out too.
    if (used > MaxSectionNamesLength) break;
    names.push_back(key.Name);
  }
  return names;
}

void TTntIniFile::WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  // A copy, because Rewrite drops the snapshot that Current refers to.
  IniLayout layout = Current();
  const IniLayout::Section* found = layout.FindSection(section);
  std::u16string line = KeyLine(key, value);
  if (found == nullptr) {
    // A new section goes at the end of the file, with its key right after its header.
    layout.Lines.push_back(u"[" + std::u16string(section) + u"]");
    layout.Lines.push_back(std::move(line));
  } else if (const IniLayout::Key* existing = IniLayout::FindKey(*found, key)) {
    // Replaces the key's line where it stands, keeping its place in the file.
    layout.Lines[existing->Line] = std::move(line);
  } else {
    // The new key goes right after the section's last key, or after its header when it has no
    // keys.
    size_t after = found->Keys.empty() ? found->Line + 1 : found->Keys.back().Line + 1;
    layout.Lines.insert(layout.Lines.begin() + static_cast<std::ptrdiff_t>(after), std::move(line));
  }
  Rewrite(std::move(layout));
}

void TTntIniFile::EraseSection(std::u16string_view section) {
  IniLayout layout = Current();
  const IniLayout::Section* found = layout.FindSection(section);
  if (found == nullptr) return;
  // Removes the header and every line up to EndLine, not including EndLine.
  layout.Lines.erase(layout.Lines.begin() + static_cast<std::ptrdiff_t>(found->Line),
                     layout.Lines.begin() + static_cast<std::ptrdiff_t>(found->EndLine));
  Rewrite(std::move(layout));
}

void TTntIniFile::DeleteKey(std::u16string_view section, std::u16string_view key) {
  IniLayout layout = Current();
  const IniLayout::Section* found = layout.FindSection(section);
  const IniLayout::Key* existing = found == nullptr ? nullptr : IniLayout::FindKey(*found, key);
  // Nothing is rewritten when the key is missing.
  if (existing == nullptr) return;
  layout.Lines.erase(layout.Lines.begin() + static_cast<std::ptrdiff_t>(existing->Line));
  Rewrite(std::move(layout));
}

TTntMemIniFile::TTntMemIniFile(std::string fileName) : TTntCustomIniFile(std::move(fileName)) {
  // With no file name, or no file, the object starts empty.
  if (!FileName().empty() && FileExists(FileName())) SetStrings(ReadTextFileLines(FileName()));
}

TTntMemIniFile::~TTntMemIniFile() = default;

void TTntMemIniFile::Clear() {
  FSectionNames.Clear();
  FSections.clear();
}

void TTntMemIniFile::SetStrings(const std::vector<std::u16string>& lines) {
  Clear();
  TTntHashedStringList* section = nullptr;
  for (const std::u16string& rawLine : lines) {
    std::u16string_view line = TrimSpaces(rawLine);
    if (line.empty() || line.front() == u';') continue;
    // "[]" opens a section with an empty name.
    if (line.front() == u'[' && line.back() == u']') {
      section = &AddSection(TrimSpaces(line.substr(1, line.size() - 2)));
      continue;
    }
    // Lines before the first section are dropped.
    if (section == nullptr) continue;
    size_t separator = line.find(u'=');
    if (separator == std::u16string_view::npos) {
      // A line without "=" is kept as it is, but IndexOfName cannot find it and ReadSection leaves
      // it out.
      section->Add(std::u16string(line));
    } else {
      // Only the key is trimmed again, so "key = value" becomes "key= value" and the value keeps
      // its leading space.
      section->Add(KeyLine(TrimSpaces(line.substr(0, separator)), line.substr(separator + 1)));
    }
  }
}

std::vector<std::u16string> TTntMemIniFile::GetStrings() const {
  std::vector<std::u16string> lines;
  for (size_t section = 0; section < FSections.size(); ++section) {
    lines.push_back(u"[" + FSectionNames.Line(section) + u"]");
    const auto& sectionLines = FSections[section]->Lines();
    lines.insert(lines.end(), sectionLines.begin(), sectionLines.end());
    lines.emplace_back();
  }
  return lines;
}

TTntHashedStringList* TTntMemIniFile::FindSection(std::u16string_view section) const {
  int32_t index = FSectionNames.IndexOf(section);
  // An index into FSectionNames is also the index of the section's lines.
  return index < 0 ? nullptr : FSections[static_cast<size_t>(index)].get();
}

TTntHashedStringList& TTntMemIniFile::AddSection(std::u16string_view section) {
  // Names and line lists are added together to keep the two parallel.
  FSectionNames.Add(std::u16string(section));
  FSections.push_back(std::make_unique<TTntHashedStringList>());
  return *FSections.back();
}

std::u16string TTntMemIniFile::ReadString(std::u16string_view section, std::u16string_view key,
                                          std::u16string_view defaultValue) const {
  const TTntHashedStringList* lines = FindSection(section);
  int32_t index = lines == nullptr ? -1 : lines->IndexOfName(key);
  if (index < 0) return std::u16string(defaultValue);
  return std::u16string(TTntHashedStringList::ValueOf(lines->Line(static_cast<size_t>(index))));
}

void TTntMemIniFile::WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  TTntHashedStringList* lines = FindSection(section);
  if (lines == nullptr) lines = &AddSection(section);
  int32_t index = lines->IndexOfName(key);
  if (index < 0) {
    lines->Add(KeyLine(key, value));
  } else {
    lines->SetLine(static_cast<size_t>(index), KeyLine(key, value));
  }
}

std::vector<std::u16string> TTntMemIniFile::ReadSection(std::u16string_view section) const {
  std::vector<std::u16string> names;
  const TTntHashedStringList* lines = FindSection(section);
  if (lines == nullptr) return names;
  for (const std::u16string& line : lines->Lines()) {
    if (line.find(u'=') != std::u16string::npos) names.emplace_back(TTntHashedStringList::NameOf(line));
  }
  return names;
}

void TTntMemIniFile::EraseSection(std::u16string_view section) {
  // Removed from both lists at the same index, so they stay parallel.
  int32_t index = FSectionNames.IndexOf(section);
  if (index < 0) return;
  FSectionNames.Delete(static_cast<size_t>(index));
  FSections.erase(FSections.begin() + index);
}

void TTntMemIniFile::DeleteKey(std::u16string_view section, std::u16string_view key) {
  TTntHashedStringList* lines = FindSection(section);
  int32_t index = lines == nullptr ? -1 : lines->IndexOfName(key);
  if (index >= 0) lines->Delete(static_cast<size_t>(index));
}

void TTntMemIniFile::UpdateFile() {
  // U+FEFF first. Each unit is then written low byte first, so the mark comes out as FF FE and "A"
  // as 41 00.
  std::u16string text = u"\uFEFF" + JoinWithCrLf(GetStrings());
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  WriteFileAtomically(FileName(), bytes);
}

}  // namespace lexovar
