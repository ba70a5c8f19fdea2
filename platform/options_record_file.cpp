// The plug-in's options record, which the host keeps across its runs in a file of the profile.
#include "platform/options_record_file.h"

#include <limits>
#include <sstream>
#include <stdexcept>

#include "platform/record_lines.h"
#include "platform/text_escapes.h"
#include "platform/files.h"
#include "platform/wide_string.h"

namespace lexovar {

namespace {

// Reads exactly `count` integers separated by blanks into `values`.
template <typename T>
void ReadNumbers(std::string_view text, T* values, size_t count) {
  // The blanks between numbers may be any whitespace, since `>>` skips it.
  std::istringstream in{std::string(text)};
  for (size_t i = 0; i < count; ++i) {
    long long number = 0;
    // Also catches text that is not a number, e.g. "abc".
    if (!(in >> number)) throw std::invalid_argument("expected " + std::to_string(count) + " numbers");
    // A value outside T's range is rejected rather than wrapped, e.g. 300 for an 8-bit unsigned T.
    if (number < std::numeric_limits<T>::min() || number > std::numeric_limits<T>::max()) {
      throw std::invalid_argument("the number " + std::to_string(number) + " is out of range");
    }
    values[i] = static_cast<T>(number);
  }
  std::string rest;
  // A token left after `count` numbers is an error too: "1 2" for a count of 1 throws.
  if (in >> rest) throw std::invalid_argument("expected " + std::to_string(count) + " numbers");
}

template <typename T>
std::string WriteNumbers(const T* values, size_t count) {
  std::string text;
  // Decimal numbers separated by single blanks, e.g. {1, 0, 3} gives "1 0 3", which ReadNumbers
  // reads back.
  for (size_t i = 0; i < count; ++i) text += (i ? " " : "") + std::to_string(static_cast<long long>(values[i]));
  return text;
}

// UnescapeField runs before ReplaceWideString, so a bad escape or bytes that are not UTF-8 throw
// with the slot untouched.
void ReadWideString(WideString* slot, std::string_view value) { ReplaceWideString(slot, UnescapeField(value)); }

void WriteWideString(std::string& out, const char* key, WideString value) {
  // A null string writes no line; on Load its key is then absent and the slot stays as Clear left
  // it.
  if (value != nullptr) out += std::string(key) + "=" + EscapeField(WideStringText(value)) + "\n";
}

}  // namespace

OptionsRecordFile::OptionsRecordFile(std::string path) : FPath(std::move(path)) {}

OptionsRecordFile::~OptionsRecordFile() { Clear(); }

void OptionsRecordFile::Clear() {
  // The three strings are freed before the record is reset; Load and the destructor both go
  // through here.
  for (WideString* slot : {&FRecord.PatternsText, &FRecord.SettingsText, &FRecord.SettingsVersion}) {
    SysFreeString(*slot);
  }
  FRecord = THostOptionsRecord{};
}

std::vector<std::string> OptionsRecordFile::Load() {
  // Cleared first, so a key missing from the file takes its new-record value rather than the one
  // loaded before.
  Clear();
  return ReadRecordFile(FPath, [this](std::string_view line) {
    const size_t equals = line.find('=');
    // A line without "=" throws, so ReadRecordFile skips and reports it. The split is at the first
    // "=", since escaped text may itself hold "=".
    if (equals == std::string_view::npos) throw std::invalid_argument("expected key=value");
    ReadValue(line.substr(0, equals), line.substr(equals + 1));
  });
}

void OptionsRecordFile::ReadValue(std::string_view key, std::string_view value) {
  if (key == "Initialized") return ReadNumbers(value, &FRecord.Initialized, 1);
  if (key == "LegacyFlags") return ReadNumbers(value, FRecord.LegacyFlags, std::size(FRecord.LegacyFlags));
  if (key == "LegacyParams") return ReadNumbers(value, FRecord.LegacyParams, std::size(FRecord.LegacyParams));
  if (key == "PatternsText") return ReadWideString(&FRecord.PatternsText, value);
  if (key == "SettingsText") return ReadWideString(&FRecord.SettingsText, value);
  if (key == "SettingsVersion") return ReadWideString(&FRecord.SettingsVersion, value);
  // An unknown key is skipped and reported like any damaged line; a key given twice keeps its
  // later value.
  throw std::invalid_argument("unknown key \"" + std::string(key) + "\"");
}

void OptionsRecordFile::Save() const {
  std::string out = "# Lexovar host: the options record of the Lexovar II plug-in\n";
  out += "Initialized=" + WriteNumbers(&FRecord.Initialized, 1) + "\n";
  out += "LegacyFlags=" + WriteNumbers(FRecord.LegacyFlags, std::size(FRecord.LegacyFlags)) + "\n";
  out += "LegacyParams=" + WriteNumbers(FRecord.LegacyParams, std::size(FRecord.LegacyParams)) + "\n";
  WriteWideString(out, "PatternsText", FRecord.PatternsText);
  WriteWideString(out, "SettingsText", FRecord.SettingsText);
  WriteWideString(out, "SettingsVersion", FRecord.SettingsVersion);
  // A run that changed no option (a command that only reads) leaves the file as it was.
  if (FileExists(FPath)) {
    try {
      // An unreadable file is not compared; the code below writes it anew.
      if (ReadWholeFile(FPath) == out) return;
    } catch (const std::exception&) {
      // Unreadable: written anew below.
    }
  }
  // The result is not checked: when the folder is still missing, WriteFileAtomically throws.
  CreateDirectories(FolderOf(FPath));
  WriteFileAtomically(FPath, out);
}

}  // namespace lexovar
