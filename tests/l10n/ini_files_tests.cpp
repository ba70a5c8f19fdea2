// The INI files on disk and in memory: sections, keys, typed values and damaged lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/files.h"
#include "plugin/l10n/hashed_string_list.h"
#include "plugin/l10n/ini_files.h"
#include "plugin/l10n/string_hash.h"
#include "tests/support/test_support.h"

namespace lexovar {
namespace {

using Lines = std::vector<std::u16string>;

// Tests the INI layer from the bottom up: the string hash, the hashed string list built on it, the
// in-memory INI file, and the file-backed INI. The in-memory file loads its file once and writes
// it back only on UpdateFile. The file-backed one reads the file on every call and rewrites it on
// every change. Lookups ignore case unless a list is made case-sensitive, and where names repeat,
// the assertions fix which occurrence answers.
TEST(TntStringHash, RotatesAndCombinesAndFindsTheNewestItem) {
  EXPECT_EQ(TTntStringHash::HashOf(u""), 0u);
  // Each character shifts the running hash left by two and is xored in: 'A' gives 0x41, then 0x41
  // << 2 = 0x104, and 0x104 xor 0x42 = 0x146.
  EXPECT_EQ(TTntStringHash::HashOf(u"AB"), (0x41u << 2) ^ 0x42u);
  // Two 0xFFFF characters: 0xFFFF << 2 = 0x3FFFC still fits in 32 bits, then the second character
  // is xored in.
  EXPECT_EQ(TTntStringHash::HashOf(u"\uFFFF\uFFFF"), 0x3FFFCu ^ 0xFFFFu);
  TTntStringHash hash;
  hash.Add(u"key", 1);
  hash.Add(u"other", 2);
  // A second Add of the same key adds a newer item, and ValueOf answers with the newest one.
  hash.Add(u"key", 3);
  EXPECT_EQ(hash.ValueOf(u"key"), 3);
  EXPECT_EQ(hash.ValueOf(u"other"), 2);
  EXPECT_EQ(hash.ValueOf(u"KEY"), -1);
  hash.Clear();
  EXPECT_EQ(hash.ValueOf(u"key"), -1);
}

TEST(TntHashedStringList, LooksUpLinesAndNamesAfterEveryChange) {
  TTntHashedStringList list;
  list.Add(u"Alpha=1");
  list.Add(u"beta=2");
  list.Add(u"plain");
  // Two lines have one name in different case, and the later line answers.
  list.Add(u"ALPHA=3");
  EXPECT_EQ(list.IndexOfName(u"alpha"), 3);
  EXPECT_EQ(list.IndexOf(u"PLAIN"), 2);
  // A line without '=' has no name, so only IndexOf, which compares the whole line, finds it.
  EXPECT_EQ(list.IndexOfName(u"plain"), -1);
  // Replacing the later "ALPHA" line leaves the first one to answer, so the lookup follows each
  // SetLine.
  list.SetLine(3, u"gamma=4");
  EXPECT_EQ(list.IndexOfName(u"alpha"), 0);
  EXPECT_EQ(list.IndexOfName(u"Gamma"), 3);
  // Deleting index 0 moves every later line down by one, so "gamma" goes from 3 to 2.
  list.Delete(0);
  EXPECT_EQ(list.IndexOfName(u"alpha"), -1);
  EXPECT_EQ(list.IndexOfName(u"gamma"), 2);
  TTntHashedStringList caseSensitive(true);
  caseSensitive.Add(u"Key=1");
  EXPECT_EQ(caseSensitive.IndexOfName(u"key"), -1);
  EXPECT_EQ(caseSensitive.IndexOfName(u"Key"), 0);
}

TEST(TntMemIniFile, TypedReadsOfValues) {
  // Decimal text with a minus sign or a leading space reads as a number, and so does hex after 0x
  // or 0X. Hex is read as 32 bits, so 0xFFFFFFFF gives -1. A value wider than 32 bits, a decimal
  // above 2147483647, trailing text, an empty hex part or no number at all gives the default.
  const std::pair<std::u16string_view, std::optional<int32_t>> cases[] = {
      {u"0x1F", 31},          {u"0X1f", 31},        {u"2", 2},          {u"-7", -7},       {u" 5", 5},
      {u"0xFFFFFFFF", -1},    {u"0x100000000", {}}, {u"12abc", {}},     {u"0x", {}},       {u"0xG", {}},
      {u"2147483647", 2147483647}, {u"2147483648", {}}, {u"", {}},      {u"yes", {}},      {u"1.5", {}},
  };
  for (const auto& [value, expected] : cases) {
    TTntMemIniFile ini;
    ini.WriteString(u"S", u"Key", value);
    EXPECT_EQ(ini.ReadInteger(u"S", u"Key", -99), expected.value_or(-99)) << ::testing::PrintToString(std::u16string(value));
    // ReadBool follows the integer rules: 0 is false and any other number is true. Text that is no
    // number gives the default, so "yes" reads true here only because the default is true.
    EXPECT_EQ(ini.ReadBool(u"S", u"Key", true), expected.value_or(1) != 0);
  }
  TTntMemIniFile ini;
  EXPECT_EQ(ini.ReadInteger(u"S", u"Missing", 42), 42);
  EXPECT_TRUE(ini.ReadBool(u"S", u"Missing", true));
  EXPECT_FALSE(ini.ReadBool(u"S", u"Missing", false));
}

TEST(TntMemIniFile, ParsesLinesAsTheLayoutSays) {
  TTntMemIniFile ini;
  // Lines before the first section are dropped. Section names and keys are trimmed, and values
  // lose their trailing spaces.
  ini.SetStrings({u"before=skipped", u"  [ A ]  ", u"  k = v  ", u"; comment=no", u"x", u"", u"[B]", u"k=b"});
  // The value keeps the space after '=': "  k = v  " gives the key "k" and the value " v".
  EXPECT_EQ(ini.ReadString(u"A", u"k", u"-"), u" v");
  EXPECT_EQ(ini.ReadString(u"a", u"K", u"-"), u" v");
  // A line starting with ';' is a comment and never a key, even when it holds '='.
  EXPECT_EQ(ini.ReadString(u"A", u"; comment", u"-"), u"-");
  EXPECT_EQ(ini.ReadString(u"A", u"before", u"-"), u"-");
  EXPECT_EQ(ini.ReadString(u"B", u"k", u"-"), u"b");
  EXPECT_EQ(ini.ReadSection(u"A"), Lines{u"k"});
  // GetStrings rebuilds the text from trimmed section and key lines, with other lines as they
  // stand. The comment and the line before any section are gone, and a blank line closes the last
  // section.
  EXPECT_EQ(ini.GetStrings(), (Lines{u"[A]", u"k= v", u"x", u"", u"[B]", u"k=b", u""}));
}

TEST(TntMemIniFile, TheLastOfTwoSectionsOrKeysAnswers) {
  TTntMemIniFile ini;
  ini.SetStrings({u"[S]", u"k=1", u"k=2", u"[s]", u"k=3", u"j=4"});
  // Reads go to the last section of the name, and within it to the last key.
  EXPECT_EQ(ini.ReadString(u"S", u"k", u"-"), u"3");
  EXPECT_EQ(ini.ReadString(u"S", u"j", u"-"), u"4");
  ini.EraseSection(u"S");
  // EraseSection removes only the last section of the name, so the earlier one answers again with
  // its last k, 2.
  EXPECT_EQ(ini.ReadString(u"S", u"k", u"-"), u"2");
}

TEST(TntMemIniFile, WritesReplaceOrAppendAndGiveTheText) {
  TTntMemIniFile ini;
  ini.WriteBool(u"Specific", u"Bool1", true);
  ini.WriteInteger(u"Specific", u"Param1", -100);
  ini.WriteString(u"Other", u"a", u"b");
  // Writing an existing key in another case replaces its line in place. The line takes the key's
  // new spelling, while the section keeps its first spelling.
  ini.WriteBool(u"specific", u"BOOL1", false);
  // Booleans are written as 1 and 0, new sections are appended, and a blank line follows each
  // section.
  EXPECT_EQ(ini.GetStrings(), (Lines{u"[Specific]", u"BOOL1=0", u"Param1=-100", u"", u"[Other]", u"a=b", u""}));
  ini.DeleteKey(u"Specific", u"Param1");
  EXPECT_FALSE(ini.SectionExists(u"Nothing"));
  EXPECT_TRUE(ini.SectionExists(u"Specific"));
  ini.DeleteKey(u"Specific", u"Bool1");
  // With no keys left, SectionExists answers false.
  EXPECT_FALSE(ini.SectionExists(u"Specific"));
  ini.Clear();
  EXPECT_TRUE(ini.GetStrings().empty());
}

TEST(TntMemIniFile, ReadsItsFileAndWritesItOnlyOnUpdate) {
  test::TemporaryFolder folder;
  std::string path = folder.Path() + "settings.ini";
  std::string original("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\x16\x04\r\0\n\0", 22);
  test::WriteBytes(path, original);
  {
    TTntMemIniFile ini(path);
    EXPECT_EQ(ini.ReadString(u"S", u"k", u"-"), u"\u0416");
    ini.WriteString(u"S", u"k", u"new");
  }
  // Leaving scope wrote nothing, because without UpdateFile the change stays in memory.
  EXPECT_EQ(test::ReadBytes(path), original);
  TTntMemIniFile ini(path);
  ini.WriteString(u"S", u"k", u"B");
  ini.UpdateFile();
  // The whole text is written in the file's encoding with CRLF endings. The 22 bytes grow to 26:
  // the value is the same length, and 4 bytes are the blank line that closes the section.
  EXPECT_EQ(test::ReadBytes(path), std::string("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0B\0\r\0\n\0\r\0\n\0", 26));
}

class TntIniFileTest : public ::testing::Test {
 protected:
  std::string Path() const { return FFolder.Path() + "file.ini"; }
  test::TemporaryFolder FFolder;
};

TEST_F(TntIniFileTest, ReadsTheLayoutWithoutRegardToCase) {
  test::WriteBytes(Path(), "\xEF\xBB\xBF[First]\r\n  Key  =  spaced value  \r\n;Comment=1\r\n\xC6=\xC6\xE5\r\nKey=second\r\n"
                           "[EMPTY]\r\n\r\n[first]\r\nOther=x\r\n");
  TTntIniFile ini(Path());
  // Keys and values here are trimmed on both sides, unlike the in-memory file, which keeps the
  // space after '='.
  EXPECT_EQ(ini.ReadString(u"FIRST", u"key", u"-"), u"spaced value");
  EXPECT_EQ(ini.ReadString(u"First", u"\u0416", u"-"), u"\u0416\u0435");
  EXPECT_EQ(ini.ReadString(u"First", u";Comment", u"-"), u"-");
  EXPECT_EQ(ini.ReadString(u"First", u"Other", u"-"), u"-");  // the first section of a name counts
  // Names come from the first section only, in file order and with repeats, and none come from the
  // later "[first]".
  EXPECT_EQ(ini.ReadSection(u"first"), (Lines{u"Key", u"\u0416", u"Key"}));
  EXPECT_TRUE(ini.SectionExists(u"FIRST"));
  // A section with no key lines counts as missing.
  EXPECT_FALSE(ini.SectionExists(u"Empty"));
  EXPECT_FALSE(ini.SectionExists(u"Missing"));
  EXPECT_EQ(ini.ReadInteger(u"first", u"missing", 5), 5);
}

TEST_F(TntIniFileTest, LimitsValuesAndSectionNames) {
  // One value of 3000 characters, followed by 4000 keys from key10000 to key13999, each name 8
  // characters long.
  std::string text = "[S]\nlong=" + std::string(3000, 'v') + "\n";
  for (int key = 0; key < 4000; ++key) text += "key" + std::to_string(10000 + key) + "=1\n";
  test::WriteBytes(Path(), text);
  TTntIniFile ini(Path());
  // Values are cut to 2047 characters.
  EXPECT_EQ(ini.ReadString(u"S", u"long", u"-"), std::u16string(2047, u'v'));
  Lines names = ini.ReadSection(u"S");
  // "long" and 9-character names, each with a separator, within 32768 with the closing one.
  EXPECT_EQ(names.size(), 1u + (32768u - 1u - 5u) / 9u);
  // 32768 - 1 - 5 leaves 32762 units, which hold 3640 whole 9-unit names after "long". That makes
  // 3641 names in all, and the last one is key10000 + 3639.
  EXPECT_EQ(names.back(), u"key13639");
}

TEST_F(TntIniFileTest, EveryReadSeesTheCurrentFile) {
  TTntIniFile ini(Path());
  EXPECT_EQ(ini.ReadString(u"S", u"k", u"missing"), u"missing");
  test::WriteBytes(Path(), "[S]\nk=1\n");
  EXPECT_EQ(ini.ReadString(u"S", u"k", u"-"), u"1");
  test::WriteBytes(Path(), "[S]\nk=2\n");
  EXPECT_EQ(ini.ReadString(u"S", u"k", u"-"), u"2");
  // Once the file is gone, reads give the default again.
  std::filesystem::remove(Path());
  EXPECT_EQ(ini.ReadString(u"S", u"k", u"-"), u"-");
}

TEST_F(TntIniFileTest, WritesChangeTheFileAtOnce) {
  test::WriteBytes(Path(), "; kept\r\n[A]\r\nk=1\r\nj=2\r\n[B]\r\nx=1\r\n");
  TTntIniFile ini(Path());
  // The value appears in the file as one byte, the same byte the layout test reads as this
  // character.
  ini.WriteString(u"A", u"k", u"\u0416");
  ini.WriteString(u"A", u"new", u"3");
  ini.WriteInteger(u"C", u"n", 7);
  ini.DeleteKey(u"A", u"j");
  ini.EraseSection(u"B");
  // The comment stays and k is replaced in place. The new key goes at the end of its section and
  // the new section at the end of the file, B goes with all its lines, and no blank lines are
  // added.
  EXPECT_EQ(test::ReadBytes(Path()), "; kept\r\n[A]\r\nk=\xC6\r\nnew=3\r\n[C]\r\nn=7\r\n");
  EXPECT_EQ(TTntIniFile(Path()).ReadInteger(u"c", u"N", 0), 7);
}

TEST_F(TntIniFileTest, AFailedWriteThrows) {
  std::string path = FFolder.Path() + "missing/file.ini";
  // Making the object on a path whose folder is missing does not throw; only the write does.
  TTntIniFile ini(path);
  try {
    ini.WriteString(u"S", u"k", u"v");
    FAIL() << "no exception";
  } catch (const EIniFileException& error) {
    EXPECT_EQ(std::string(error.what()), "Unable to write to " + path);
  }
}

}  // namespace
}  // namespace lexovar
