// Feeds any bytes as an options record to the settings load: the first bytes are the record's
// fixed fields, the rest the version, settings and patterns texts (UTF-16LE, split at U+0000).
// No crash, and a load, a save and a second load give the same settings and patterns.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_require.h"
#include "platform/wide_string.h"
#include "plugin/settings/settings_record.h"

using lexovar::fuzz::Require;

namespace {

struct Record : THostOptionsRecord {
  Record() : THostOptionsRecord{} {}
  ~Record() {
    for (WideString text : {PatternsText, SettingsText, SettingsVersion}) lexovar::SysFreeString(text);
  }
};

struct Loaded {
  lexovar::TSettings Settings;
  std::unique_ptr<lexovar::TPatternList> Patterns;
};

Loaded Load(Record& record) {
  Loaded loaded;
  lexovar::LoadSettingsFromRecord(&record, loaded.Settings, loaded.Patterns, [&] {
    lexovar::SaveSettingsToRecord(&record, loaded.Settings, loaded.Patterns.get());
  });
  return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t Fixed = 5 + 1 + 4 * sizeof(int32_t);
  if (size < Fixed) return 0;
  Record record;
  std::memcpy(record.LegacyFlags, data, 5);
  record.Initialized = data[5];
  std::memcpy(record.LegacyParams, data + 6, sizeof record.LegacyParams);
  std::u16string rest((size - Fixed) / 2, u'\0');
  std::memcpy(rest.data(), data + Fixed, rest.size() * 2);
  WideString* texts[] = {&record.SettingsVersion, &record.SettingsText, &record.PatternsText};
  size_t start = 0;
  for (WideString* text : texts) {
    size_t end = std::min(rest.find(u'\0', start), rest.size());
    lexovar::ReplaceWideString(text, std::u16string_view(rest).substr(start, end - start));
    start = std::min(end + 1, rest.size());
  }
  Loaded first = Load(record);
  lexovar::SaveSettingsToRecord(&record, first.Settings, first.Patterns.get());
  Loaded second = Load(record);
  Require(second.Settings == first.Settings);
  Require((first.Patterns == nullptr) == (second.Patterns == nullptr));
  Require(first.Patterns == nullptr || *first.Patterns == *second.Patterns);
  return 0;
}
