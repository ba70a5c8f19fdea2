// The settings in the host's options record, for the plug-in object's LoadSettings and
// SaveSettings.
#include "plugin/settings/settings_record.h"

#include <stdexcept>

#include "platform/wide_string.h"
#include "plugin/common/error_log.h"
#include "plugin/common/texts.h"
#include "plugin/l10n/ini_layout.h"
#include "plugin/settings/settings_text.h"
#include "plugin/settings/version_compare.h"

namespace lexovar {

namespace {

// A record whose SettingsVersion reads as older than this one, or is empty, goes through the
// upgrade step below before its settings text is read.
constexpr std::u16string_view LastLegacyVersion = u"2.0.2";

// A version text that does not read is logged and taken as current: the settings text beside it
// is still good.
bool HoldsLegacySettings(const THostOptionsRecord& record) {
  // IsOlderVersion answers true for an empty text without parsing it, so a record that never
  // stored a version counts as legacy and never reaches the catch.
  std::u16string version = WideStringText(record.SettingsVersion);
  try {
    return IsOlderVersion(version, LastLegacyVersion);
  } catch (const std::invalid_argument&) {
    ReportErrorQuietly(FormatText(u"The settings version \"%s\" does not read as a version; the settings are read as they are",
                                  {version}));
    return false;
  }
}

// The pointer arrays follow the slots of LegacyFlags and LegacyParams: slot 0 goes to
// AddChatButton and ShowFirstCount, slot 3 to AutoSave and AutoSaveMinutes; any other field keeps
// its value.
void TakeLegacySettings(const THostOptionsRecord& record, TSettings& settings) {
  bool* flags[] = {&settings.AddChatButton, &settings.ShowMoreMode, &settings.IgnoreShortWords, &settings.AutoSave, &settings.IgnoreNumbers};
  int32_t* params[] = {&settings.ShowFirstCount, &settings.ShowMoreCount, &settings.ShortWordLength, &settings.AutoSaveMinutes};
  for (size_t flag = 0; flag < std::size(flags); ++flag) *flags[flag] = record.LegacyFlags[flag] != 0;
  for (size_t param = 0; param < std::size(params); ++param) *params[param] = record.LegacyParams[param];
}

}  // namespace

bool LoadSettingsFromRecord(THostOptionsRecord* record, TSettings& settings, std::unique_ptr<TPatternList>& patterns,
                            const SaveSettingsFn& saveSettings) {
  // A null record leaves both settings and patterns as the caller had them.
  if (record == nullptr) return false;
  // On first use the defaults are set and saved, and the function returns before the settings text
  // is read; the patterns are left as they were.
  if (record->Initialized == 0) {
    record->Initialized = 1;
    settings = TSettings::Defaults();
    saveSettings();
    return true;
  }
  if (HoldsLegacySettings(*record)) {
    TakeLegacySettings(*record, settings);
    saveSettings();
  }
  // Every field is replaced here, including any set by the legacy step; a missing key takes its
  // value from TSettings::Defaults.
  settings = SettingsFromText(WideStringText(record->SettingsText));
  // With ApplyUserPatterns off the list is dropped, and a later save passes null, which leaves the
  // stored patterns text as it was.
  if (settings.ApplyUserPatterns) {
    patterns = std::make_unique<TPatternList>(LinesThroughAnsi(WideStringText(record->PatternsText)));
  } else {
    patterns.reset();
  }
  return true;
}

void SaveSettingsToRecord(THostOptionsRecord* record, const TSettings& settings, const TPatternList* patterns) {
  if (record == nullptr) return;
  ReplaceWideString(&record->SettingsText, SettingsToText(settings));
  // A null list leaves PatternsText untouched, so patterns stored earlier are still in the record
  // and are read again once ApplyUserPatterns is back on.
  if (patterns != nullptr) ReplaceWideString(&record->PatternsText, JoinWithCrLf(*patterns));
  // Storing the current version means the next load no longer takes the legacy step for this
  // record.
  ReplaceWideString(&record->SettingsVersion, VersionText);
}

}  // namespace lexovar
