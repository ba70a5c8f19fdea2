// The translation file: languages, missing texts and the shipped file's ids in both languages.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/utf.h"
#include "plugin/l10n/translations.h"
#include "plugin/l10n/text_ids.h"
#include "tests/support/test_support.h"

namespace lexovar {
namespace {

// Tests TTranslations, which opens an INI file of language sections and picks a language with
// ChooseStartLanguage or SetLanguage. Translate then answers with the chosen section's value,
// decoded from UTF-8 to UTF-16. Before each test, the fixture writes a file with an English
// section, a Russian one in UTF-8, one holding only a comment, and one with damaged and four-byte
// sequences, then opens it. Until a language is chosen, or while no file is open, Translate gives
// MissingTranslation. The last test reads the file shipped beside the plug-in and checks every id
// in both languages.
class TranslationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteBytes(Path(),
                     "[ENGLISH]\r\nHello=Hello\r\nOnlyEnglish=yes\r\n"
                     "[RUSSIAN]\r\nHello=\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n"
                     "[EMPTY]\r\n; nothing here\r\n"
                     "[broken]\r\nHello=\xC3\x28\r\nEmoji=\xF0\x9F\x98\x80\r\n");
    // Open chooses no language, so each test picks its own.
    FTranslations.Open(Path());
  }
  std::string Path() const { return FFolder.Path() + "Translations.ini"; }

  test::TemporaryFolder FFolder;
  TTranslations FTranslations;
};

TEST_F(TranslationsTest, FollowsTheLanguageInAnyCase) {
  // The name matches its section in any case, and Language() gives it in capitals, even for the
  // section the file spells "[broken]".
  FTranslations.ChooseStartLanguage(u"russian");
  EXPECT_EQ(FTranslations.Language(), u"RUSSIAN");
  EXPECT_EQ(FTranslations.Translate(u"Hello"), u"\u041F\u0440\u0438\u0432\u0435\u0442");
  EXPECT_EQ(FTranslations.Translate(u"OnlyEnglish"), MissingTranslation);  // no fallback
  FTranslations.SetLanguage(u"English");
  EXPECT_EQ(FTranslations.Translate(u"hello"), u"Hello");
}

TEST_F(TranslationsTest, SectionsWithoutKeysOrUnknownAreNotTaken) {
  // A section whose only line is a comment has no keys, so it is not taken and the default
  // language stands.
  FTranslations.ChooseStartLanguage(u"Empty");
  EXPECT_EQ(FTranslations.Language(), DefaultLanguage);
  FTranslations.SetLanguage(u"RUSSIAN");
  // An unknown name and an empty one are both refused, which leaves the language chosen before.
  FTranslations.SetLanguage(u"KLINGON");
  FTranslations.SetLanguage(u"");
  EXPECT_EQ(FTranslations.Language(), u"RUSSIAN");
}

TEST_F(TranslationsTest, ValuesAreDecodedFromUtf8) {
  FTranslations.SetLanguage(u"Broken");
  EXPECT_EQ(FTranslations.Language(), u"BROKEN");
  // A value that is not valid UTF-8 becomes an empty text, which is not the same as
  // MissingTranslation.
  EXPECT_EQ(FTranslations.Translate(u"Hello"), u"");
  // A four-byte UTF-8 sequence becomes a surrogate pair.
  EXPECT_EQ(FTranslations.Translate(u"Emoji"), u"\xD83D\xDE00");
  EXPECT_EQ(FTranslations.Translate(u"Missing"), MissingTranslation);
}

TEST_F(TranslationsTest, NoFileOrNoLanguageGivesTheDefaultText) {
  EXPECT_EQ(FTranslations.Translate(u"Hello"), MissingTranslation);  // no language chosen yet
  TTranslations missing;
  // Open takes a missing file without error, and it offers no languages.
  missing.Open(FFolder.Path() + "none.ini");
  missing.ChooseStartLanguage(u"RUSSIAN");
  EXPECT_EQ(missing.Language(), DefaultLanguage);
  EXPECT_EQ(missing.Translate(u"Hello"), MissingTranslation);
  FTranslations.SetLanguage(u"RUSSIAN");
  // Close drops the texts but keeps the chosen language, which answers again once the file is
  // reopened.
  FTranslations.Close();
  EXPECT_EQ(FTranslations.Translate(u"Hello"), MissingTranslation);
  FTranslations.Open(Path());
  EXPECT_EQ(FTranslations.Language(), u"RUSSIAN");
  EXPECT_NE(FTranslations.Translate(u"Hello"), MissingTranslation);
}

size_t Occurrences(std::u16string_view text, std::u16string_view what) {
  size_t count = 0;
  // The search resumes one past each match, so overlapping matches count: "%%d" holds "%" twice
  // and "%d" once.
  for (size_t at = text.find(what); at != std::u16string_view::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The shipped file: every id in both languages, well-formed, with the place holders its users fill.
TEST(ShippedTranslations, HoldEveryIdWithItsPlaceHolders) {
  TTranslations translations;
  // The build lays the shipped file beside the plug-in.
  translations.Open(std::string(LEXOVAR_PLUGIN_BUILD_DIR) + "Translations.ini");
  for (std::u16string_view language : {u"ENGLISH", u"RUSSIAN"}) {
    translations.SetLanguage(language);
    // ASSERT stops the test at a missing section instead of reporting every id in it.
    ASSERT_EQ(translations.Language(), language);
    for (std::u16string_view id : LangId::All) {
      std::u16string text = translations.Translate(id);
      SCOPED_TRACE(Utf16ToUtf8(language) + " " + Utf16ToUtf8(id) + ": " + Utf16ToUtf8(text));
      EXPECT_FALSE(text.empty());
      EXPECT_NE(text, MissingTranslation);
      // The %d and %s that each id's users fill; none for the others.
      const std::map<std::u16string_view, std::pair<size_t, size_t>> filled = {
          {LangId::OkImp, {2, 0}},           {LangId::CorruptImp, {2, 0}},     {LangId::OkImpQuest, {0, 1}},
          {LangId::FileNotFound, {0, 1}},    {LangId::PatternInvalid, {1, 2}}, {LangId::InsRankChart, {0, 1}},
          {LangId::InsSaveFailed, {0, 1}},   {LangId::ImpFault, {0, 1}},       {LangId::NotUtf8Imp, {1, 0}},
          {LangId::MessagesImp, {2, 0}},     {LangId::CutImp, {2, 0}},
          {LangId::InsSaveFailed, {0, 1}},   {LangId::WriteFailed, {0, 2}},    {LangId::ReportMadeAt, {0, 1}},
          {LangId::ReportMadeBy, {0, 2}},    {LangId::ReportTopOfAll, {1, 0}}, {LangId::ReportChartTop, {1, 0}},
          {LangId::ReportTopAccounts, {1, 0}}, {LangId::ReportAccountLine, {2, 0}},
          {LangId::NoExportImp, {0, 1}},     {LangId::NothingReadImp, {0, 1}}, {LangId::UndoneImp, {0, 1}},
          {LangId::MissingPathImp, {0, 1}},  {LangId::NotFileImp, {0, 1}},     {LangId::NoSourceImp, {0, 1}},
          {LangId::SkippedImp, {0, 1}},      {LangId::LinkSkippedImp, {0, 1}}, {LangId::ReadInPartImp, {1, 0}},
          {LangId::UndoneWordsImp, {1, 2}},  {LangId::UndoneLedgerImp, {1, 0}},
          {LangId::InsKeyCutoff, {0, 1}},    {LangId::InsLengthNote, {0, 1}},  {LangId::InsFamilyForms, {0, 1}},
          {LangId::InsUndatedNote, {0, 1}},   {LangId::InsHeapsNote, {0, 2}},   {LangId::InsTimelineUnreadable, {0, 1}},
          {LangId::ReportNotWritten, {0, 1}}};
      const auto found = filled.find(id);
      // An id absent from the table must hold no place holders.
      const auto [numbers, texts] = found != filled.end() ? found->second : std::pair<size_t, size_t>{0, 0};
      EXPECT_EQ(Occurrences(text, u"%d"), numbers);
      EXPECT_EQ(Occurrences(text, u"%s"), texts);
      // Every '%' must start a %d or a %s, so a lone percent sign such as "50%" fails.
      EXPECT_EQ(Occurrences(text, u"%"), numbers + texts);
    }
    // Descriptions and masks alternate, joined by '|', so n pairs hold 2n - 1 bars, always an odd
    // count; two pairs hold three.
    for (std::u16string_view id : {LangId::LogFileFilter, LangId::CsvFileFilter, LangId::ReportFileFilter})
      EXPECT_EQ(Occurrences(translations.Translate(id), u"|") % 2, 1u) << "description|mask pairs";
  }
}

}  // namespace
}  // namespace lexovar
