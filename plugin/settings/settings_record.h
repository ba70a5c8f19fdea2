// The settings in the host's options record, for the plug-in object's LoadSettings and
// SaveSettings. The plug-in object keeps what stays its own: whether it is running (a plug-in
// that is not running saves nothing), asking the host for the record, and choosing the language
// after a load.
//
//   LoadSettings:  if (LoadSettingsFromRecord(record, FSettings, FPatterns, [this] { SaveSettings(); }))
//                    choose the language;
//   SaveSettings:  if (FRunning) SaveSettingsToRecord(record, FSettings, FPatterns.get());
#pragma once

#include <functional>
#include <memory>

#include "plugin/host_api.h"
#include "plugin/settings/settings.h"

namespace lexovar {

// Stores the current settings in the record (the plug-in object's SaveSettings); called by the
// load after a first-time set-up and after the upgrade of an old record.
using SaveSettingsFn = std::function<void()>;

// Reads the settings from the record. False (and nothing changed) when the record is null.
// - A record not yet initialised is marked initialised, the settings get their defaults and
//   saveSettings runs; the patterns are not touched.
// - Otherwise, a record older than 2.0.2 (or with no version) first takes the first five flags and
//   the four numbers from its legacy fields and saveSettings runs; a version text of another form
//   is written to the error log and counts as not older. Then the settings text is read (each
//   key's default where it is missing or unreadable), and the patterns are the lines of the
//   patterns text while ApplyUserPatterns is on, absent otherwise.
bool LoadSettingsFromRecord(THostOptionsRecord* record, TSettings& settings, std::unique_ptr<TPatternList>& patterns,
                            const SaveSettingsFn& saveSettings);

// Stores the settings text, the patterns (each line followed by CR LF; the old patterns text is
// kept when `patterns` is null) and the version "2.2.0"; each old string is freed first.
// Nothing happens when the record is null. Initialized is not touched.
void SaveSettingsToRecord(THostOptionsRecord* record, const TSettings& settings, const TPatternList* patterns);

}  // namespace lexovar
