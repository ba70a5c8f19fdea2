// The settings as the INI text that the host keeps: "[Specific]", the flags Bool1..Bool10 as
// "1"/"0", the numbers Param1..Param4 in decimal, an empty line; every line followed by CR LF.
#include "plugin/settings/settings_text.h"

#include <array>
#include <utility>

#include "platform/ansi_codepage.h"
#include "platform/text_file.h"
#include "plugin/l10n/ini_layout.h"
#include "plugin/l10n/ini_files.h"

namespace lexovar {

namespace {

// The keys in the order the text holds them.
constexpr std::array<std::pair<std::u16string_view, bool TSettings::*>, 10> FlagKeys{{
    {u"Bool1", &TSettings::AddChatButton},
    {u"Bool2", &TSettings::ShowMoreMode},
    {u"Bool3", &TSettings::IgnoreShortWords},
    {u"Bool4", &TSettings::AutoSave},
    {u"Bool5", &TSettings::IgnoreNumbers},
    {u"Bool6", &TSettings::IgnoreCapitalWords},
    {u"Bool7", &TSettings::IgnoreQuotedLines},
    {u"Bool8", &TSettings::ApplyUserPatterns},
    {u"Bool9", &TSettings::ReplaceByFirstGroup},
    {u"Bool10", &TSettings::OpenChatAccount},
}};

constexpr std::array<std::pair<std::u16string_view, int32_t TSettings::*>, 4> NumberKeys{{
    {u"Param1", &TSettings::ShowFirstCount},
    {u"Param2", &TSettings::ShowMoreCount},
    {u"Param3", &TSettings::ShortWordLength},
    {u"Param4", &TSettings::AutoSaveMinutes},
}};

// Past the fourteen original keys: written only when on (or not empty), so a record that never
// used them keeps its text to the byte.
constexpr std::array<std::pair<std::u16string_view, bool TSettings::*>, 4> AddedFlagKeys{{
    {u"HideCommonWords", &TSettings::HideCommonWords},
    {u"GroupWordForms", &TSettings::GroupWordForms},
    {u"GroupCaseForms", &TSettings::GroupCaseForms},
    {u"ShowUseDates", &TSettings::ShowUseDates},
}};
constexpr std::u16string_view LatinWordsLanguageKey = u"LatinWordsLanguage";

// A Snowball language name is small ASCII letters; anything else (a damaged record) is no choice.
std::string LanguageName(std::u16string_view text) {
  std::string name;
  for (const char16_t unit : text) {
    if (unit < u'a' || unit > u'z') return {};
    name += static_cast<char>(unit);
  }
  return name;
}

}  // namespace

std::u16string SettingsToText(const TSettings& settings) {
  TTntMemIniFile ini;
  ini.Clear();
  for (const auto& [key, field] : FlagKeys) ini.WriteBool(SettingsSection, key, settings.*field);
  for (const auto& [key, field] : NumberKeys) ini.WriteInteger(SettingsSection, key, settings.*field);
  for (const auto& [key, field] : AddedFlagKeys)
    if (settings.*field) ini.WriteBool(SettingsSection, key, true);
  if (!settings.LatinWordsLanguage.empty())
    ini.WriteString(SettingsSection, LatinWordsLanguageKey,
                    std::u16string(settings.LatinWordsLanguage.begin(), settings.LatinWordsLanguage.end()));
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
  for (const auto& [key, field] : AddedFlagKeys) settings.*field = ini.ReadBool(SettingsSection, key, defaults.*field);
  settings.LatinWordsLanguage = LanguageName(ini.ReadString(SettingsSection, LatinWordsLanguageKey, u""));
  return settings;
}

}  // namespace lexovar
