// The plug-in's options record, which the host keeps across its runs in a file of the profile (and
// which the messenger plug-ins' core entry reads as the plug-in's settings):
// UTF-8 "key=value" lines (Initialized, LegacyFlags, LegacyParams, PatternsText, SettingsText,
// SettingsVersion); the texts carry the escapes of text_escapes.h, so CR LF stays inside one line.
#pragma once

#include <string>
#include <vector>

#include "plugin/host_api.h"

namespace lexovar {

class OptionsRecordFile {
 public:
  explicit OptionsRecordFile(std::string path);
  ~OptionsRecordFile();  // frees the record's strings
  OptionsRecordFile(const OptionsRecordFile&) = delete;
  OptionsRecordFile& operator=(const OptionsRecordFile&) = delete;

  // Reads the file into the record; a missing file gives a new record (Initialized 0). Damaged
  // lines are skipped and described in the result (see ReadRecordFile).
  std::vector<std::string> Load();
  // Writes the record atomically; throws std::runtime_error when it cannot.
  void Save() const;
  THostOptionsRecord& Record() { return FRecord; }

 private:
  void ReadValue(std::string_view key, std::string_view value);
  void Clear();

  std::string FPath;
  THostOptionsRecord FRecord{};
};

}  // namespace lexovar
