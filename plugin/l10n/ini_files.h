// INI files with Unicode section names, key names and values. TTntIniFile works on a file on
// disk at each call (the translation file); TTntMemIniFile parses and writes INI text in memory
// (the settings text). Both share the typed reads and writes of TTntCustomIniFile.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/l10n/ini_layout.h"
#include "plugin/l10n/hashed_string_list.h"

namespace lexovar {

// A direct file that could not be changed: "Unable to write to <file name>".
class EIniFileException : public std::runtime_error {
 public:
  explicit EIniFileException(const std::string& message) : std::runtime_error(message) {}
};

class TTntCustomIniFile {
 public:
  explicit TTntCustomIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
  virtual ~TTntCustomIniFile() = default;
  TTntCustomIniFile(const TTntCustomIniFile&) = delete;
  TTntCustomIniFile& operator=(const TTntCustomIniFile&) = delete;

  const std::string& FileName() const { return FFileName; }

  // The value, or the default when the section or the key is missing.
  virtual std::u16string ReadString(std::u16string_view section, std::u16string_view key,
                                    std::u16string_view defaultValue) const = 0;
  virtual void WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value) = 0;
  // Decimal, or hexadecimal after "0x"/"0X" (up to 32 bits, so 0xFFFFFFFF is -1); leading
  // spaces are allowed. A missing key or a value that is not an integer gives the default.
  virtual int32_t ReadInteger(std::u16string_view section, std::u16string_view key, int32_t defaultValue) const;
  virtual void WriteInteger(std::u16string_view section, std::u16string_view key, int32_t value);
  // True when the value reads as a non-zero integer; the default when it does not read.
  virtual bool ReadBool(std::u16string_view section, std::u16string_view key, bool defaultValue) const;
  // "1" or "0".
  virtual void WriteBool(std::u16string_view section, std::u16string_view key, bool value);
  // The key names of the section, in order.
  virtual std::vector<std::u16string> ReadSection(std::u16string_view section) const = 0;
  virtual void EraseSection(std::u16string_view section) = 0;
  virtual void DeleteKey(std::u16string_view section, std::u16string_view key) = 0;
  virtual void UpdateFile() = 0;

  // True when the section holds at least one key.
  bool SectionExists(std::u16string_view section) const;

 private:
  std::string FFileName;
};

// Reads the file afresh whenever its size or modification time changed since the last call, so
// every read sees the current content. Names match without regard to case; the first of two
// sections or keys of the same name counts. Bytes are read in the ANSI code page (a leading
// UTF-8 mark is skipped), and values longer than 2047 characters are cut. Changes are written
// at once, atomically; a failure throws EIniFileException.
class TTntIniFile : public TTntCustomIniFile {
 public:
  explicit TTntIniFile(std::string fileName);
  ~TTntIniFile() override;

  std::u16string ReadString(std::u16string_view section, std::u16string_view key,
                            std::u16string_view defaultValue) const override;
  void WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value) override;
  // At most 32768 characters of names, each counted with one separator; names that do not fit
  // whole are left out.
  std::vector<std::u16string> ReadSection(std::u16string_view section) const override;
  void EraseSection(std::u16string_view section) override;
  void DeleteKey(std::u16string_view section, std::u16string_view key) override;
  // Changes are never held back, so there is nothing to write out.
  void UpdateFile() override {}

  static constexpr size_t MaxValueLength = 2047;
  static constexpr size_t MaxSectionNamesLength = 32768;

 private:
  const IniLayout& Current() const;
  void Rewrite(IniLayout layout);

  struct Snapshot;
  mutable std::unique_ptr<Snapshot> FSnapshot;
};

// Sections in order of appearance, each with its lines; names match without regard to case and
// the last of two sections or keys of the same name answers. Never writes a file unless
// UpdateFile is called.
class TTntMemIniFile : public TTntCustomIniFile {
 public:
  // Reads the file when the name is not empty and the file exists (byte-order marks detected).
  explicit TTntMemIniFile(std::string fileName = {});
  ~TTntMemIniFile() override;

  void Clear();
  // Parses INI lines: trimmed; empty lines, lines starting with ";" and lines before the first
  // section skipped; "[name]" opens a section; "key = value" becomes "key= value".
  void SetStrings(const std::vector<std::u16string>& lines);
  // Each section's "[name]" line, its lines, then an empty line.
  std::vector<std::u16string> GetStrings() const;

  std::u16string ReadString(std::u16string_view section, std::u16string_view key,
                            std::u16string_view defaultValue) const override;
  void WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value) override;
  std::vector<std::u16string> ReadSection(std::u16string_view section) const override;
  void EraseSection(std::u16string_view section) override;
  void DeleteKey(std::u16string_view section, std::u16string_view key) override;
  // Writes GetStrings to the file as UTF-16LE with FF FE.
  void UpdateFile() override;

 private:
  TTntHashedStringList* FindSection(std::u16string_view section) const;
  TTntHashedStringList& AddSection(std::u16string_view section);

  TTntHashedStringList FSectionNames;
  std::vector<std::unique_ptr<TTntHashedStringList>> FSections;  // parallel to FSectionNames
};

}  // namespace lexovar
