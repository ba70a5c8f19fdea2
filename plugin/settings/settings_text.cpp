#include "plugin/settings/settings_text.h"

#include <array>
#include <utility>

#include "platform/ansi_codepage.h"
#include "platform/text_file.h"
#include "plugin/l10n/ini_layout.h"
#include "plugin/l10n/tnt_ini_files.h"

namespace lexovar {

namespace {

// The keys in the order the text holds them.
constexpr std::array<std::pair<std::u16string_view, bool TSettings::*>, 10> FlagKeys{{
    {u"Bool1", &TSettings::Bool1},
    {u"Bool2", &TSettings::Bool2},
    {u"Bool3", &TSettings::Bool3},
    {u"Bool4", &TSettings::Bool4},
    {u"Bool5", &TSettings::Bool5},
    {u"Bool6", &TSettings::Bool6},
    {u"Bool7", &TSettings::Bool7},
    {u"Bool8", &TSettings::Bool8},
    {u"Bool9", &TSettings::Bool9},
    {u"Bool10", &TSettings::Bool10},
}};

constexpr std::array<std::pair<std::u16string_view, int32_t TSettings::*>, 4> NumberKeys{{
    {u"Param1", &TSettings::Param1},
    {u"Param2", &TSettings::Param2},
    {u"Param3", &TSettings::Param3},
    {u"Param4", &TSettings::Param4},
}};

}  // namespace

std::u16string SettingsToText(const TSettings& settings) {
  TTntMemIniFile ini;
  ini.Clear();
  for (const auto& [key, field] : FlagKeys) ini.WriteBool(SettingsSection, key, settings.*field);
  for (const auto& [key, field] : NumberKeys) ini.WriteInteger(SettingsSection, key, settings.*field);
  return JoinWithCrLf(ini.GetStrings());
}

std::vector<std::u16string> LinesThroughAnsi(std::u16string_view text) { return SplitLines(ThroughAnsi(text)); }

TSettings SettingsFromText(std::u16string_view text) {
  TTntMemIniFile ini;
  ini.Clear();
  ini.SetStrings(LinesThroughAnsi(text));
  const TSettings defaults = TSettings::Defaults();
  TSettings settings;
  for (const auto& [key, field] : FlagKeys) settings.*field = ini.ReadBool(SettingsSection, key, defaults.*field);
  for (const auto& [key, field] : NumberKeys) settings.*field = ini.ReadInteger(SettingsSection, key, defaults.*field);
  return settings;
}

}  // namespace lexovar
