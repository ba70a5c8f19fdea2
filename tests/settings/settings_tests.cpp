// The settings: their text, their defaults and the host's options record, old layouts included.
#include <gtest/gtest.h>

#include <optional>

#include "platform/files.h"
#include "platform/wide_string.h"
#include "plugin/common/error_log.h"
#include "plugin/settings/autosave_period.h"
#include "plugin/settings/settings_record.h"
#include "plugin/settings/settings_text.h"
#include "plugin/settings/version_compare.h"
#include "tests/support/test_support.h"

namespace lexovar {

// Google Test finds this overload by argument-dependent lookup and uses it in failure messages, so
// a mismatched TSettings prints as its settings text instead of raw bytes.
void PrintTo(const TSettings& settings, std::ostream* out) { *out << ::testing::PrintToString(SettingsToText(settings)); }

namespace {

// The exact text the defaults serialize to: one [Specific] section, CRLF breaks, ten Bool keys,
// four Param keys and a closing blank line. The record tests below also compare stored text
// against it.
const std::u16string DefaultText =
    u"[Specific]\r\nBool1=1\r\nBool2=0\r\nBool3=0\r\nBool4=1\r\nBool5=0\r\nBool6=0\r\nBool7=0\r\nBool8=0\r\n"
    u"Bool9=0\r\nBool10=1\r\nParam1=100\r\nParam2=0\r\nParam3=3\r\nParam4=10\r\n\r\n";

TEST(SettingsText, DefaultsToTheByte) { EXPECT_EQ(SettingsToText(TSettings::Defaults()), DefaultText); }

TEST(SettingsText, EveryValueRoundTrips) {
  TSettings settings;
  settings.ShowMoreMode = settings.IgnoreShortWords = settings.IgnoreNumbers = settings.IgnoreCapitalWords = settings.IgnoreQuotedLines = settings.ApplyUserPatterns = settings.ReplaceByFirstGroup = true;
  // Written as a subtraction because the literal 2147483648 does not fit an int, so -2147483648
  // would be a wider type negated; this gives INT32_MIN as an int.
  settings.ShowFirstCount = -2147483647 - 1;
  settings.ShowMoreCount = 2147483647;
  settings.ShortWordLength = -1;
  EXPECT_EQ(SettingsFromText(SettingsToText(settings)), settings);
  // The key past the original fourteen is written only when on.
  settings.HideCommonWords = true;
  // The text must name the later key explicitly; the round trip alone would pass even if the key
  // were never written.
  EXPECT_NE(SettingsToText(settings).find(u"HideCommonWords=1"), std::u16string::npos);
  EXPECT_EQ(SettingsFromText(SettingsToText(settings)), settings);
  settings.GroupWordForms = settings.GroupCaseForms = settings.ShowUseDates = true;
  settings.LatinWordsLanguage = "german";
  const std::u16string text = SettingsToText(settings);
  for (std::u16string_view key : {u"GroupWordForms=1", u"GroupCaseForms=1", u"ShowUseDates=1", u"LatinWordsLanguage=german"})
    EXPECT_NE(text.find(key), std::u16string::npos);
  EXPECT_EQ(SettingsFromText(text), settings);
  // A language value holding a path such as "../x" is not kept: it reads back as an empty string.
  EXPECT_EQ(SettingsFromText(u"[Specific]\r\nLatinWordsLanguage=../x\r\n").LatinWordsLanguage, "");
}

TEST(SettingsText, UnreadableOrMissingValuesTakeTheirDefaults) {
  // Traced: "[specific]" matches the section despite its case. "bool4 = 0" ends at a bare CR, is
  // read with spaces and case ignored, and turns AutoSave off. "Param3=0x10" reads as hex 16.
  // "Param4=-3" keeps its sign. "Bool5=yes" and "Param1=12abc" are unreadable and keep their
  // defaults. "Param2=9" sits under [Other] and is ignored.
  TSettings settings = SettingsFromText(u"[specific]\nBool5=yes\nParam3=0x10\nbool4 = 0\rParam1=12abc\r\nParam4=-3\n[Other]\nParam2=9");
  TSettings expected = TSettings::Defaults();
  expected.ShortWordLength = 16;
  expected.AutoSave = false;
  expected.AutoSaveMinutes = -3;
  EXPECT_EQ(settings, expected);
  // With no text, or keys before any section and an unclosed header, every value is the default.
  EXPECT_EQ(SettingsFromText(u""), TSettings::Defaults());
  EXPECT_EQ(SettingsFromText(u"Bool1=0\n[Specific"), TSettings::Defaults());
}

TEST(IsOlderVersion, ComparesHeadsAsNumbersThenTails) {
  // Each row is (a, b, whether a counts as older than b). An empty version is older than any
  // version, even another empty one. "2.10.0" and "2.1.0" are each not older than the other, and
  // "2.05.0" is older than "2.1.0".
  const std::tuple<std::u16string_view, std::u16string_view, bool> cases[] = {
      {u"2.0.1", u"2.0.2", true},  {u"2.0.2", u"2.0.2", false}, {u"2.2.0", u"2.0.2", false},
      {u"1.9.9", u"2.0.2", true},  {u"2.10.0", u"2.1.0", false}, {u"2.1.0", u"2.10.0", false},
      {u"", u"2.0.2", true},       {u"", u"", true},            {u"2.0.2", u"", false},
      {u"2.05.0", u"2.1.0", true}, {u"2.0.-1", u"2.0.0", true},
  };
  for (const auto& [a, b, older] : cases) {
    EXPECT_EQ(IsOlderVersion(a, b), older) << ::testing::PrintToString(std::u16string(a)) << " vs "
                                           << ::testing::PrintToString(std::u16string(b));
  }
  // Any non-empty string not made of exactly three dot-separated numeric parts, with nothing else
  // around them, throws instead of comparing.
  for (std::u16string_view bad : {u"2.0", u"2.0.2.1", u"2", u"x.y.z", u".0.1", u"2.0.", u"2. 0.1", u"2.0.1x"}) {
    EXPECT_THROW(IsOlderVersion(bad, u"2.0.2"), std::invalid_argument) << ::testing::PrintToString(std::u16string(bad));
  }
}

TEST(AutoSavePeriod, MinutesWithinWhatATimerHolds) {
  // Milliseconds are minutes times 60000, with one minute as the floor for zero or negative
  // minutes. 35791 gives 2147460000, which fits in int32; 35792 would give 2147520000, so it and
  // anything larger clamp to 2147483647.
  const std::pair<int32_t, int32_t> cases[] = {
      {10, 600000}, {5, 300000}, {1, 60000}, {0, 60000}, {-4, 60000}, {35791, 2147460000}, {35792, 2147483647}, {2147483647, 2147483647}};
  for (const auto& [minutes, milliseconds] : cases) EXPECT_EQ(AutoSavePeriodMilliseconds(minutes), milliseconds) << minutes;
}

// A host record whose strings are freed with it.
class SettingsRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { SetErrorLogPath(FFolder.Path() + "Errors.log"); }
  // The record owns its three strings, so they are freed here; the error log is detached first so
  // later tests do not write into a removed folder.
  void TearDown() override {
    SetErrorLogPath("");
    for (WideString* text : {&FRecord.PatternsText, &FRecord.SettingsText, &FRecord.SettingsVersion}) SysFreeString(*text);
  }
  static void Store(WideString& slot, std::u16string_view text) { ReplaceWideString(&slot, text); }
  // FSaves counts how often loading asks for a save. The callback really writes the record back,
  // so tests can check both that a save was requested and what it stored.
  void Load() {
    FSaves = 0;
    ASSERT_TRUE(LoadSettingsFromRecord(&FRecord, FSettings, FPatterns, [this] {
      ++FSaves;
      SaveSettingsToRecord(&FRecord, FSettings, FPatterns.get());
    }));
  }
  // An empty string means nothing was logged, because the log file is created only on the first
  // error.
  std::string Log() const { return FileExists(FFolder.Path() + "Errors.log") ? test::ReadBytes(FFolder.Path() + "Errors.log") : ""; }

  test::TemporaryFolder FFolder;
  // Value-initialized: Initialized is 0, every string is null and the legacy arrays are zero,
  // which is what a fresh host record looks like.
  THostOptionsRecord FRecord{};
  TSettings FSettings;
  std::unique_ptr<TPatternList> FPatterns;
  int FSaves = 0;
};

TEST_F(SettingsRecordTest, ANewRecordGetsTheDefaults) {
  Store(FRecord.PatternsText, u"kept\r\n");
  FRecord.LegacyFlags[0] = 0;
  Load();
  // A fresh record is saved exactly once. Loading itself sets Initialized, since the save alone
  // leaves it at 0 (shown in the saving test). Patterns stay null because the defaults keep their
  // filter off, and the existing patterns text is not touched.
  EXPECT_EQ(FSaves, 1);
  EXPECT_EQ(FRecord.Initialized, 1);
  EXPECT_EQ(FSettings, TSettings::Defaults());
  EXPECT_EQ(WideStringText(FRecord.SettingsText), DefaultText);
  EXPECT_EQ(WideStringText(FRecord.SettingsVersion), u"2.2.0");
  EXPECT_EQ(WideStringText(FRecord.PatternsText), u"kept\r\n");
  EXPECT_EQ(FPatterns, nullptr);
}

TEST_F(SettingsRecordTest, AnOldRecordIsUpgradedOnce) {
  FRecord.Initialized = 1;
  const uint8_t flags[] = {1, 1, 7, 0, 1};
  std::copy(std::begin(flags), std::end(flags), FRecord.LegacyFlags);
  const int32_t params[] = {50, 2, 4, 30};
  std::copy(std::begin(params), std::end(params), FRecord.LegacyParams);
  // Initialized without a version means the legacy arrays are read. Any nonzero flag byte, 7 here,
  // counts as on, and the four params map in order to ShowFirstCount, ShowMoreCount,
  // ShortWordLength and AutoSaveMinutes.
  Load();
  EXPECT_EQ(FSaves, 1);
  TSettings expected;
  expected.AddChatButton = expected.ShowMoreMode = expected.IgnoreShortWords = expected.IgnoreNumbers = true;
  expected.ShowFirstCount = 50;
  expected.ShowMoreCount = 2;
  expected.ShortWordLength = 4;
  expected.AutoSaveMinutes = 30;
  EXPECT_EQ(FSettings, expected);
  EXPECT_EQ(WideStringText(FRecord.SettingsText), SettingsToText(expected));
  EXPECT_EQ(WideStringText(FRecord.SettingsVersion), u"2.2.0");
  // The first load stored version "2.2.0", so a second load reads only the text and asks for no
  // save.
  Load();
  EXPECT_EQ(FSaves, 0);
  EXPECT_EQ(FSettings, expected);
}

TEST_F(SettingsRecordTest, ACurrentOrUnreadableVersionOnlyReadsTheText) {
  FRecord.Initialized = 1;
  FRecord.LegacyFlags[1] = 1;
  Store(FRecord.SettingsText, u"[Specific]\r\nBool6=1\r\nParam3=0x10\r\n");
  // Every one of these versions, including the older "2.0.2", reads only the text: LegacyFlags[1]
  // never turns ShowMoreMode on. Each of the two unreadable versions adds one log line, so four
  // loads leave exactly two lines.
  for (std::u16string_view version : {u"2.0.2", u"2.2.0", u"2.0", u"2.0.2.1"}) {
    Store(FRecord.SettingsVersion, version);
    Load();
    EXPECT_EQ(FSaves, 0);
    EXPECT_TRUE(FSettings.IgnoreCapitalWords);
    EXPECT_FALSE(FSettings.ShowMoreMode);
    EXPECT_EQ(FSettings.ShortWordLength, 16);
    EXPECT_EQ(FSettings.ShowFirstCount, 100);
  }
  std::string log = Log();
  EXPECT_NE(log.find("The settings version \"2.0\" does not read as a version"), std::string::npos) << log;
  EXPECT_NE(log.find("The settings version \"2.0.2.1\" does not read as a version"), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
}

TEST_F(SettingsRecordTest, PatternsArePresentExactlyWhileTheirFilterIsOn) {
  FRecord.Initialized = 1;
  Store(FRecord.SettingsVersion, u"2.2.0");
  Store(FRecord.SettingsText, u"[Specific]\r\nBool8=1\r\n");
  Store(FRecord.PatternsText, u"^>.*$\r\n(\\w+)\u4E2D\nlast");
  Load();
  ASSERT_NE(FPatterns, nullptr);
  // Lines split on CRLF and on LF alike, and the last line needs no break. The CJK character after
  // the group comes back as "?".
  EXPECT_EQ(*FPatterns, (TPatternList{u"^>.*$", u"(\\w+)?", u"last"}));

  Store(FRecord.PatternsText, u"");
  Load();
  ASSERT_NE(FPatterns, nullptr);
  // With the filter on, empty patterns text gives an empty list, not a null pointer.
  EXPECT_TRUE(FPatterns->empty());

  Store(FRecord.SettingsText, u"[Specific]\r\nBool8=0\r\n");
  Load();
  EXPECT_EQ(FPatterns, nullptr);
}

TEST_F(SettingsRecordTest, SavingStoresTextPatternsAndVersion) {
  Store(FRecord.PatternsText, u"old\r\n");
  TSettings settings = TSettings::Defaults();
  settings.ApplyUserPatterns = false;
  // A null pattern list leaves the stored patterns text as it was. A list writes each entry
  // followed by CRLF, empty entries included.
  SaveSettingsToRecord(&FRecord, settings, nullptr);
  EXPECT_EQ(WideStringText(FRecord.PatternsText), u"old\r\n");
  EXPECT_EQ(WideStringText(FRecord.SettingsText), DefaultText);
  settings.ApplyUserPatterns = true;
  TPatternList patterns{u"a+", u"", u"b"};
  SaveSettingsToRecord(&FRecord, settings, &patterns);
  EXPECT_EQ(WideStringText(FRecord.PatternsText), u"a+\r\n\r\nb\r\n");
  EXPECT_EQ(WideStringText(FRecord.SettingsVersion), u"2.2.0");
  EXPECT_EQ(FRecord.Initialized, 0);
}

TEST(SettingsRecord, NoRecordChangesNothing) {
  TSettings settings;
  std::unique_ptr<TPatternList> patterns;
  bool saved = false;
  // With no record, loading returns false, never calls the save callback and leaves the settings
  // default-constructed; saving with no record must simply return.
  EXPECT_FALSE(LoadSettingsFromRecord(nullptr, settings, patterns, [&saved] { saved = true; }));
  EXPECT_FALSE(saved);
  EXPECT_EQ(settings, TSettings());
  SaveSettingsToRecord(nullptr, settings, nullptr);
}

}  // namespace
}  // namespace lexovar
