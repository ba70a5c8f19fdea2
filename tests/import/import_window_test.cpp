// The import window driven for real: folders, runs, Cancel, the log and its saving.
#include "plugin/import/import_window.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "plugin/common/error_log.h"
#include "plugin/store/counted_ledger.h"
#include "plugin/store/protocols.h"
#include "plugin/engine/text_cleaner.h"
#include "plugin/engine/word_counting.h"
#include "plugin/settings/settings.h"
#include "plugin/store/word_store.h"
#include "plugin/ui/dialogs.h"
#include "tests/support/test_support.h"
#include "tools/chat_export_writer/chat_export_writer.h"
#include "tools/history_writer/history_writer.h"

namespace lexovar {
namespace {

// Shows no dialog. It records each call and answers from the fields below, so a test presets the
// answers and reads back what was asked.
class TFakeDialogs : public IDialogs {
 public:
  void ShowError(QWidget*, const QString&, const QString& text) override { Errors.push_back(text); }
  // Always answers with SaveLog. The question is recorded as "title|text", which is how the
  // log-saving question is matched later.
  bool AskYesNo(QWidget*, const QString& title, const QString& text, bool) override {
    Questions.push_back(title + "|" + text);
    return SaveLog;
  }
  // Both pickers return Folder. Asked records the caption, plus "|filter" for the file-or-folder
  // picker, so a test can tell which picker the window used.
  QString ChooseFolder(QWidget*, const QString& caption, const QString&) override {
    Asked.push_back(caption);
    return Folder;
  }
  QString ChooseFileOrFolder(QWidget*, const QString& caption, const QString& filter, const QString&) override {
    Asked.push_back(caption + "|" + filter);
    return Folder;
  }
  QString ChooseSaveFile(QWidget*, const QString& filter) override {
    SaveFilter = filter;
    return SavePath;
  }

  // Turns each wanted name into its index among the offered items, in the order of ChosenItems;
  // names not offered are dropped. With items {"Alex (1)", "Anna (1)"} and ChosenItems {"Alex
  // (1)"}, the result is {0}.
  QList<int> ChooseItems(QWidget*, const QString&, const QString& label, const QStringList& items) override {
    Choices.push_back(label + "|" + items.join("|"));
    QList<int> chosen;
    for (const QString& item : ChosenItems) {
      if (items.contains(item)) chosen << static_cast<int>(items.indexOf(item));
    }
    return chosen;
  }

  QString Folder;  // the answer of either dialog that asks what to import
  QStringList Asked;
  QStringList ChosenItems;
  QStringList Choices;
  bool SaveLog = false;
  QString SavePath;
  QString SaveFilter;
  QStringList Errors;
  QStringList Questions;
};

// This file's own table, with texts unlike the fixture header's; for example, FileNotFound reads
// "Cannot load %s", which the decoder tests match. An unlisted id throws.
std::u16string Translate(std::u16string_view id) {
  static const std::map<std::u16string_view, std::u16string_view> texts = {
      {u"OkImp", u" ok %d/%d"},           {u"CorruptImp", u" damaged %d/%d"}, {u"Finished", u"Finished"},
      {u"FileNotFound", u"Cannot load %s"}, {u"OkImpQuest", u"Save the log?%s"}, {u"LogFileFilter", u"Logs|*.log"},
      {u"InPathCapt", u"Choose"}, {u"ChooseUser", u"Who?"}, {u"MessagesImp", u"new %d, before %d"},
      {u"SkipCounted", u"Skip counted"}, {u"TelegramPathCapt", u"Telegram?"}, {u"TelegramFileFilter", u"JSON|*.json"},
      {u"WhatsAppPathCapt", u"WhatsApp?"}, {u"WhatsAppFileFilter", u"Chats|*.txt *.zip"}, {u"UndoImp", u"Undo"},
      {u"DiscordPathCapt", u"Discord?"}, {u"DiscordFileFilter", u"Channels|*.json"},
      {u"UndoneImp", u"Taken back: %s"}, {u"UndoneWordsImp", u"%s/%s: -%d"}, {u"UndoneLedgerImp", u"ledger: %d"},
      {u"ReadInPartImp", u"read in part: %d"}, {u"MissingPathImp", u"missing %s"}, {u"NotFileImp", u"no file or folder %s"}};
  return std::u16string(texts.at(id));
}

void Write(const std::string& path, const std::string& bytes) { test::WriteBytes(path, bytes); }

int32_t CountOf(uint8_t protocol, std::u16string_view account, std::u16string_view word) {
  const WordTable* table = FindAccount(protocol, account);
  const int32_t* count = table ? table->Find(word) : nullptr;
  return count ? *count : 0;
}

// Sets up the global stores, the ledger, the decoder library and the error log the same way as the
// fixture for whole runs.
class ImportWindow : public testing::Test {
 protected:
  // The ledger goes with the stores it describes.
  void SetUp() override {
    ReleaseStores();
    CountedLedger().Clear();
    std::filesystem::copy_file(std::string(LEXOVAR_PLUGIN_BUILD_DIR) + "ysv.so", FPlugin.Path() + "ysv.so");
    SetErrorLogPath(FPlugin.Path() + "Errors.log");
  }
  void TearDown() override {
    SetErrorLogPath("");
    ReleaseStores();
    CountedLedger().Clear();
  }

  // Each close of the window raises FClosed. The word filter throws for FFailingToken, which lets
  // a test make one token fail inside a file.
  std::unique_ptr<TImportForm> MakeForm(uint8_t source) {
    TImportCallbacks callbacks{Translate, [this](TImportForm*) { ++FClosed; },
                               [this](std::u16string& text) { FCleaner.CleanText(text, FSettings, nullptr); },
                               [this](std::u16string_view token) {
                                 if (token == FFailingToken) throw std::runtime_error("filter failed");
                                 return IsIgnoredWord(token, FSettings);
                               }};
    return std::make_unique<TImportForm>(std::move(callbacks), FDialogs, source, FPlugin.Path());
  }

  // Chooses the folder, then clicks OK: the run goes to its end (or its cancel) inside the click.
  void StartAndRun(TImportForm& form, const std::string& folder) {
    // Whatever the folder picker returns is used as the path. An ASSERT inside this helper returns
    // only from the helper, so the test goes on after a failure here.
    FDialogs.Folder = QString::fromStdString(folder);
    form.StartImport();
    ASSERT_TRUE(form.isVisible());
    Child<QPushButton>(form, "btnOk")->click();
  }

  template <typename Control>
  static Control* Child(TImportForm& form, const char* name) {
    // A missing control fails the expectation, naming the control.
    Control* control = form.findChild<Control*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }

  // QString::split on an empty text gives a list with one empty string, so an empty log is
  // returned as an empty list instead.
  static QStringList LogLines(TImportForm& form) {
    const QString text = Child<QPlainTextEdit>(form, "meLog")->toPlainText();
    return text.isEmpty() ? QStringList() : text.split('\n');
  }
  // The log without the notes indented under a file's line.
  static QStringList FileLines(const QStringList& lines) {
    // Notes belonging to a file are indented by four spaces, so keeping the unindented lines
    // leaves one line per file plus "Finished".
    QStringList fileLines;
    for (const QString& line : lines) {
      if (!line.startsWith("    ")) fileLines.push_back(line);
    }
    return fileLines;
  }

  // InfICQ_1.ysv (3 own words and one repeated), Archive/Jabber_2.ahf, a damaged MRA file, a file
  // without a protocol and a text file that the history import leaves alone.
  void WriteHistoryFolder() {
    // Expected log: InfICQ_1 ok 4/3, MRA_3 damaged 2/2 with what came before the damage still
    // counted, History.ysv ok 0/0 with nothing counted, and notes.txt not logged at all.
    const std::string folder = FHistory.Path();
    Write(folder + "InfICQ_1.ysv",
          WriteHistoryFile({"111", "Анна", {{true, "привет мир", "", false}, {false, "чужой текст", "t", false},
                                            {true, "Привет снова", "", true}}}));
    Write(folder + "Archive/Jabber_2.ahf", WriteHistoryFile({"bob@x", "Bob", {{true, "hello world", "", false}}}));
    Write(folder + "MRA_3.ysv", WriteHistoryFile({"m@mail.ru", "M", {{true, "один два", "", false}, {true, "три", "", false}},
                                                  THistoryDamage::TagLengthNine}));
    Write(folder + "History.ysv", WriteHistoryFile({"9", "N", {{true, "ничего", "", false}}}));
    Write(folder + "notes.txt", "not a history file");
  }

  test::TemporaryFolder FPlugin;
  test::TemporaryFolder FHistory;
  TFakeDialogs FDialogs;
  TTextCleaner FCleaner{FPlugin.Path()};
  TSettings FSettings = TSettings::Defaults();
  int FClosed = 0;
  std::u16string FFailingToken = u"\n";  // a token that makes the word filter fail
};

TEST_F(ImportWindow, ImportsHistoryFilesAndTheArchiveThenOffersTheLog) {
  WriteHistoryFolder();
  auto form = MakeForm(HistoryFilesSource);
  FDialogs.SaveLog = true;
  FDialogs.SavePath = QString::fromStdString(FHistory.Path() + "import.log");
  StartAndRun(*form, FHistory.Path());

  // History files are known again too, so the window offers to count them again.
  EXPECT_FALSE(Child<QCheckBox>(*form, "cbSkipCounted")->isHidden());
  const QStringList log = LogLines(*form);
  // The note under InfICQ_1 is the line after its file line. Two new messages are the user's own,
  // since one of the three is from the other side.
  EXPECT_EQ(log[log.indexOf("InfICQ_1.ysv....... ok 4/3") + 1], "    new 2, before 0");
  const QStringList lines = FileLines(log);
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[3], "Archive/Jabber_2.ahf....... ok 2/2");
  EXPECT_EQ(lines[4], "Finished");
  // The order of the three files in the folder itself is not fixed, so they are checked as a set.
  // The Archive subfolder follows them.
  const QStringList ownFolder = {lines[0], lines[1], lines[2]};
  for (const char* line : {"InfICQ_1.ysv....... ok 4/3", "MRA_3.ysv....... damaged 2/2", "History.ysv....... ok 0/0"}) {
    EXPECT_TRUE(ownFolder.contains(line)) << line;
  }
  // "Привет" counts 2, once from "привет мир" and once from "Привет снова". The other side's
  // "чужой текст" counts nothing. "Ничего" is absent because History.ysv has no protocol in its
  // name.
  EXPECT_EQ(CountOf(2, u"111 - Анна", u"Привет"), 2);
  EXPECT_EQ(CountOf(2, u"111 - Анна", u"Мир"), 1);
  EXPECT_EQ(CountOf(2, u"111 - Анна", u"Чужой"), 0);
  EXPECT_EQ(CountOf(3, u"bob@x - Bob", u"Hello"), 1);
  EXPECT_EQ(CountOf(4, u"m@mail.ru - M", u"Два"), 1);
  EXPECT_EQ(CountOf(0, u"_total", u"Привет"), 2);
  EXPECT_EQ(CountOf(0, u"_total", u"Ничего"), 0);

  // 500 is the full bar. The headless report below checks the same maximum.
  EXPECT_EQ(Child<QProgressBar>(*form, "prbProcess")->value(), 500);
  EXPECT_EQ(Child<QLineEdit>(*form, "edPath")->text(), "Finished");
  EXPECT_TRUE(Child<QPushButton>(*form, "btnOk")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>(*form, "btnCancel")->isEnabled());
  EXPECT_EQ(FDialogs.Questions, QStringList{"Lexovar II|Save the log?\r\n"});
  EXPECT_EQ(FDialogs.SaveFilter, "Logs|*.log");
  const std::string saved = test::ReadBytes(FHistory.Path() + "import.log");
  const QString expected = log.join("\r\n");
  // The saved log is a UTF-16LE byte order mark followed by the log's lines joined with CRLF,
  // compared as raw 16-bit units at two bytes each.
  EXPECT_EQ(saved.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(saved.substr(2), std::string(reinterpret_cast<const char*>(expected.utf16()), 2 * expected.size()));

  // The run itself does not close the window. Only the second OK click, after the run, reaches the
  // closing callback.
  EXPECT_EQ(FClosed, 0);
  Child<QPushButton>(*form, "btnOk")->click();
  EXPECT_EQ(FClosed, 1);
  EXPECT_FALSE(form->isVisible());
}

TEST_F(ImportWindow, ImportsTextHistoriesOfTheFolderOnly) {
  const std::string folder = FHistory.Path();
  const std::u16string other(OtherBlockMarkerLine), own(OwnBlockMarkerLine);
  Write(folder + "123456.txt", WriteTextHistory({{}, {{false, u"Contact (12:00)", {u"чужое"}}, {true, u"Me (12:01)", {u"привет мир", u""}}}}));
  TTextHistory utf16{{u"header"}, {{true, u"Me (1)", {u"early words"}}, {false, u"Bob (2)", {}}}, TTextEncoding::Utf16Le};
  Write(folder + "777.txt", WriteTextHistory(utf16));
  Write(folder + "Archive/888.txt", WriteTextHistory({{}, {{true, u"Me", {u"archived"}}}}));
  auto form = MakeForm(TextHistoriesSource);
  StartAndRun(*form, folder);

  const QStringList lines = FileLines(LogLines(*form));
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines.contains("123456.txt....... ok 2/2"));
  EXPECT_TRUE(lines.contains("777.txt....... ok 2/2"));
  EXPECT_EQ(lines[2], "Finished");
  // The account is named after the file's number and the other side's name, and only the user's
  // block is counted.
  EXPECT_EQ(CountOf(2, u"123456 - Contact", u"Привет"), 1);
  EXPECT_EQ(CountOf(2, u"123456 - Contact", u"Чужое"), 0);
  EXPECT_EQ(CountOf(2, u"777 - Bob", u"Early"), 1);
  EXPECT_EQ(CountOf(0, u"_total", u"Archived"), 0);
  EXPECT_EQ(Child<QProgressBar>(*form, "prbProcess")->value(), 500);
  EXPECT_EQ(FDialogs.Questions.size(), 1);
}

// The filter throws on "boom". "good words" is already counted and stays; the rest of that file is
// not read; the file is logged as damaged and the next file is read as usual. The failure is
// written to Errors.log under the file's name.
TEST_F(ImportWindow, AFailureInsideAFileKeepsWhatWasCountedAndTheRunGoesOn) {
  const std::string folder = FHistory.Path();
  Write(folder + "1.txt", WriteTextHistory({{}, {{true, u"Me", {u"good words", u"boom", u"never counted"}}}}));
  Write(folder + "2.txt", WriteTextHistory({{}, {{true, u"Me", {u"after"}}}}));
  FFailingToken = u"boom";
  auto form = MakeForm(TextHistoriesSource);
  StartAndRun(*form, folder);
  const QStringList lines = LogLines(*form);
  EXPECT_TRUE(lines.contains("1.txt....... damaged 2/2"));
  EXPECT_TRUE(lines.contains("2.txt....... ok 1/1"));
  EXPECT_EQ(CountOf(2, u"1 - ", u"Good"), 1);
  EXPECT_EQ(CountOf(2, u"1 - ", u"Never"), 0);
  EXPECT_EQ(CountOf(2, u"2 - ", u"After"), 1);
  EXPECT_NE(test::ReadBytes(FPlugin.Path() + "Errors.log").find("1.txt: filter failed"), std::string::npos);
}

// A save path inside a folder that does not exist makes saving the log fail; that failure is
// reported once through ShowError, naming the path.
TEST_F(ImportWindow, AnEmptyFolderFinishesAtOnceAndALogThatCannotBeSavedIsReported) {
  auto form = MakeForm(HistoryFilesSource);
  FDialogs.SaveLog = true;
  FDialogs.SavePath = QString::fromStdString(FHistory.Path() + "no such folder/import.log");
  StartAndRun(*form, FHistory.Path());
  EXPECT_EQ(LogLines(*form), QStringList{"Finished"});
  EXPECT_EQ(Child<QProgressBar>(*form, "prbProcess")->value(), 500);
  EXPECT_EQ(FDialogs.Questions.size(), 1);
  ASSERT_EQ(FDialogs.Errors.size(), 1);
  EXPECT_TRUE(FDialogs.Errors[0].contains("no such folder"));
}

// Without ysv.so, the run stops before any file. The error names the library's full path in both
// the dialog and Errors.log; the log stays empty, the bar stays at 0, no save question is asked,
// and no total account is created.
TEST_F(ImportWindow, AMissingDecoderLibraryStopsTheRunWithItsPath) {
  WriteHistoryFolder();
  std::filesystem::remove(FPlugin.Path() + "ysv.so");
  auto form = MakeForm(HistoryFilesSource);
  StartAndRun(*form, FHistory.Path());
  const QString text = QString::fromStdString("Cannot load " + FPlugin.Path() + "ysv.so");
  EXPECT_EQ(FDialogs.Errors, QStringList{text});
  EXPECT_TRUE(LogLines(*form).isEmpty());
  EXPECT_EQ(Child<QLineEdit>(*form, "edPath")->text(), "Finished");
  EXPECT_EQ(Child<QProgressBar>(*form, "prbProcess")->value(), 0);
  EXPECT_TRUE(FDialogs.Questions.isEmpty());
  EXPECT_NE(test::ReadBytes(FPlugin.Path() + "Errors.log").find(text.toStdString()), std::string::npos);
  EXPECT_EQ(FindAccount(0, u"_total"), nullptr);
}

// An empty answer from the picker means the dialog was left, so the window is never shown and the
// closing callback runs once.
TEST_F(ImportWindow, LeavingTheFolderDialogClosesTheWindowUnshown) {
  auto form = MakeForm(HistoryFilesSource);
  FDialogs.Folder.clear();
  form->StartImport();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(FClosed, 1);
}

// Cancel, or the close box, while a run is in progress: the run stops at its next check, the
// window closes, the plug-in hears of it once the run has returned, and what was counted stays.
class ImportWindowCancel : public ImportWindow, public testing::WithParamInterface<bool> {};

// The demo folder is large enough that the run is still going when the timer fires. A zero pump
// interval lets the timer slot run between steps of the run. The slot acts once, after two log
// lines, and records FClosed at that moment: 0 there and 1 afterwards shows the plug-in hears of
// the close only after the run returns.
TEST_P(ImportWindowCancel, StopsTheRunAndKeepsWhatWasCounted) {
  WriteDemoHistoryFolder(FHistory.Path(), {4000, 7});
  auto form = MakeForm(HistoryFilesSource);
  form->SetPumpInterval(std::chrono::milliseconds(0));
  const bool byCloseBox = GetParam();
  QTimer watcher;
  int closedWhileRunning = -1;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (LogLines(*form).size() < 2 || closedWhileRunning >= 0) return;
    EXPECT_TRUE(form->IsRunning());
    // close() returns bool and click() returns void, so both branches of the conditional are cast
    // to void.
    byCloseBox ? void(form->close()) : Child<QPushButton>(*form, "btnCancel")->click();
    closedWhileRunning = FClosed;
  });
  watcher.start(0);
  StartAndRun(*form, FHistory.Path());

  EXPECT_EQ(closedWhileRunning, 0);
  EXPECT_EQ(FClosed, 1);
  EXPECT_FALSE(form->IsRunning());
  EXPECT_FALSE(form->isVisible());
  const QStringList lines = LogLines(*form);
  EXPECT_GE(lines.size(), 2);
  EXPECT_FALSE(lines.contains("Finished"));
  EXPECT_TRUE(FDialogs.Questions.isEmpty());
  // A non-empty total shows the counts made before the cancel were kept.
  ASSERT_NE(FindAccount(0, u"_total"), nullptr);
  EXPECT_FALSE(FindAccount(0, u"_total")->Empty());
}

INSTANTIATE_TEST_SUITE_P(CancelOrCloseBox, ImportWindowCancel, testing::Bool());

// Plain C callbacks that reach the report through the context pointer. Progress also checks that
// the run always reports a maximum of 500.
struct THeadlessReport {
  std::vector<std::u16string> Lines;
  std::vector<int> Positions;
  static void Progress(void* context, int32_t position, int32_t maximum) {
    EXPECT_EQ(maximum, 500);
    static_cast<THeadlessReport*>(context)->Positions.push_back(position);
  }
  static void LogLine(void* context, const char16_t* line) { static_cast<THeadlessReport*>(context)->Lines.emplace_back(line); }
};

// Run without showing the window: each finished log line is reported in the same order as the
// window's log, the last position is the full 500, and no question is asked and no close is
// reported.
TEST_F(ImportWindow, RunsHeadlessAndReportsEveryFinishedLine) {
  WriteHistoryFolder();
  auto form = MakeForm(HistoryFilesSource);
  THeadlessReport report;
  const TImportProgress progress{&report, THeadlessReport::Progress, THeadlessReport::LogLine};
  EXPECT_TRUE(form->RunHeadless(FHistory.Path(), &progress));
  EXPECT_FALSE(form->isVisible());
  std::vector<std::u16string> shown;
  for (const QString& line : LogLines(*form)) shown.push_back(line.toStdU16String());
  EXPECT_EQ(report.Lines, shown);
  ASSERT_FALSE(report.Positions.empty());
  EXPECT_EQ(report.Positions.back(), 500);
  EXPECT_EQ(CountOf(2, u"111 - Анна", u"Привет"), 2);
  EXPECT_TRUE(FDialogs.Questions.isEmpty());
  EXPECT_EQ(FClosed, 0);
}

// A null progress callback is accepted. The missing library is reported through LogLine only, not
// through a dialog. A missing folder with no progress at all also makes RunHeadless return false.
TEST_F(ImportWindow, HeadlessWithoutDecoderReportsItAndAsksNothing) {
  WriteHistoryFolder();
  std::filesystem::remove(FPlugin.Path() + "ysv.so");
  auto form = MakeForm(HistoryFilesSource);
  THeadlessReport report;
  const TImportProgress progress{&report, nullptr, THeadlessReport::LogLine};
  EXPECT_FALSE(form->RunHeadless(FHistory.Path(), &progress));
  ASSERT_EQ(report.Lines.size(), 1u);
  EXPECT_EQ(report.Lines[0], QString::fromStdString("Cannot load " + FPlugin.Path() + "ysv.so").toStdU16String());
  EXPECT_TRUE(FDialogs.Errors.isEmpty());
  EXPECT_TRUE(form->RunHeadless(FHistory.Path() + "missing", nullptr) == false);
}

// A chat export is asked for as a file (or a folder), the histories as a folder; a file chosen
// is imported alone, whatever else its folder holds.
TEST_F(ImportWindow, ChatExportsArePickedAsAFileAndImportedAlone) {
  // The ledger is cleared first and last so that counts remembered from these chat runs do not
  // carry into other tests.
  CountedLedger().Clear();
  const std::string folder = FHistory.Path();
  const auto telegram = [](const std::string& words) {
    TTelegramExportMessage message{1, false, "Alex", "user42", {{"plain", words}}};
    return WriteTelegramExport({true, 42, {{"Anna", "personal_chat", 1001, {message}}}});
  };
  Write(folder + "result.json", telegram("other export"));
  Write(folder + "chat.json", telegram("picked export"));
  const auto whatsapp = [](const std::string& words) {
    return WriteWhatsAppChat({TWhatsAppStyle::DaySlashed, false, false, {{2020, 12, 31, 9, 0, 0, "Alex", words}}});
  };
  Write(folder + "WhatsApp Chat with Anna.txt", whatsapp("other chat"));
  Write(folder + "WhatsApp Chat - Bob.zip", WriteZip({{"_chat.txt", whatsapp("picked chat")}}));
  Write(folder + "bob.json",
        R"({"guild":{"name":"Direct Messages"},"channel":{"id":"7","type":"DirectTextChat","name":"Bob"},)"
        R"("messages":[{"id":"70","type":"Default","timestamp":"2020-12-31T09:00:00+00:00","content":"picked channel",)"
        R"("author":{"id":"5","name":"Alex"}}]})");
  struct TCase {
    uint8_t Source;
    std::string File;
    QString Asked;
  };
  // The folder also holds another export of the same kind each time. "Picked" at 1 and "Other" at
  // 0 show that only the chosen file was read. The stores are released before each case so each
  // case counts from zero.
  for (const TCase& test : {TCase{TelegramSource, "chat.json", "Telegram?|JSON|*.json"},
                            TCase{WhatsAppSource, "WhatsApp Chat - Bob.zip", "WhatsApp?|Chats|*.txt *.zip"},
                            TCase{DiscordSource, "bob.json", "Discord?|Channels|*.json"}}) {
    SCOPED_TRACE(test.File);
    ReleaseStores();
    FDialogs.Asked.clear();
    FDialogs.Folder = QString::fromStdString(folder + test.File);
    auto form = MakeForm(test.Source);
    form->SetChosenUser(u"Alex");
    form->StartImport();
    EXPECT_EQ(FDialogs.Asked, QStringList{test.Asked});
    ASSERT_TRUE(form->isVisible());
    // The chosen file's path is shown in the path field before OK is clicked.
    EXPECT_EQ(Child<QLineEdit>(*form, "edPath")->text(), FDialogs.Folder);
    Child<QPushButton>(*form, "btnOk")->click();
    EXPECT_EQ(CountOf(0, u"_total", u"Picked"), 1) << LogLines(*form).join("\n").toStdString();
    EXPECT_EQ(CountOf(0, u"_total", u"Other"), 0);
  }
  auto history = MakeForm(HistoryFilesSource);
  FDialogs.Asked.clear();
  FDialogs.Folder.clear();
  history->StartImport();
  // History files are asked for through the folder picker, which records only its caption.
  EXPECT_EQ(FDialogs.Asked, QStringList{"Choose"});
  CountedLedger().Clear();
}

// A user who wrote under two names (renamed on the phone) ticks both: both are counted as theirs.
TEST_F(ImportWindow, SeveralNamesMayBeChosenAsTheUser) {
  // Choosing two names counts both as the user's own, so "Hello" and "Renamed" count, while Anna's
  // "hi" does not.
  CountedLedger().Clear();
  Write(FHistory.Path() + "WhatsApp Chat with Anna.txt",
        WriteWhatsAppChat({TWhatsAppStyle::DaySlashed, false, false,
                           {{2020, 12, 31, 9, 0, 0, "Anna", "hi"}, {2020, 12, 31, 9, 1, 0, "Alex", "hello Anna"},
                            {2021, 1, 2, 9, 1, 0, "Alex D", "renamed meanwhile"}}}));
  FDialogs.ChosenItems = {"Alex (1)", "Alex D (1)"};
  auto form = MakeForm(WhatsAppSource);
  form->SetButtonCaptions("OK", "Cancel");
  StartAndRun(*form, FHistory.Path());
  ASSERT_EQ(FDialogs.Choices.size(), 1);
  EXPECT_EQ(CountOf(WhatsAppProtocol, u"Anna - Anna", u"Hello"), 1);
  EXPECT_EQ(CountOf(WhatsAppProtocol, u"Anna - Anna", u"Renamed"), 1);
  EXPECT_EQ(CountOf(WhatsAppProtocol, u"Anna - Anna", u"Hi"), 0);
  CountedLedger().Clear();
}

// WhatsApp chats do not say who the user is: the window lists the senders, the user picks
// themselves, and the choice holds for the next window; with the tick box off the messages
// counted before count again.
TEST_F(ImportWindow, ChatExportsAskWhoTheUserIsAndSkipWhatWasCounted) {
  // The first run offers each sender with their message count and counts only the chosen sender.
  CountedLedger().Clear();
  Write(FHistory.Path() + "WhatsApp Chat with Anna.txt",
        WriteWhatsAppChat({TWhatsAppStyle::DaySlashed, false, false,
                           {{2020, 12, 31, 9, 0, 0, "Anna", "hi"}, {2020, 12, 31, 9, 1, 0, "Alex", "hello Anna"}}}));
  FDialogs.ChosenItems = {"Alex (1)"};
  auto form = MakeForm(WhatsAppSource);
  form->SetButtonCaptions("OK", "Cancel");
  EXPECT_EQ(Child<QCheckBox>(*form, "cbSkipCounted")->text(), "Skip counted");
  StartAndRun(*form, FHistory.Path());
  EXPECT_EQ(FDialogs.Choices, QStringList{"Who?|Alex (1)|Anna (1)"});
  EXPECT_EQ(CountOf(WhatsAppProtocol, u"Anna - Anna", u"Hello"), 1);

  auto again = MakeForm(WhatsAppSource);
  again->SetButtonCaptions("OK", "Cancel");
  StartAndRun(*again, FHistory.Path());
  // The second run asks nothing. Its one message was counted before and is skipped, so the log
  // reads "new 0, before 1" and Hello stays at 1.
  EXPECT_EQ(FDialogs.Choices.size(), 1) << "the user chosen before is remembered";
  EXPECT_TRUE(LogLines(*again).contains("    new 0, before 1")) << LogLines(*again).join("\n").toStdString();
  EXPECT_EQ(CountOf(WhatsAppProtocol, u"Anna - Anna", u"Hello"), 1);

  auto countAgain = MakeForm(WhatsAppSource);
  countAgain->SetButtonCaptions("OK", "Cancel");
  Child<QCheckBox>(*countAgain, "cbSkipCounted")->setChecked(false);
  StartAndRun(*countAgain, FHistory.Path());
  // With the box unticked the same message is counted again, so Hello goes to 2.
  EXPECT_EQ(CountOf(WhatsAppProtocol, u"Anna - Anna", u"Hello"), 2);

  // The count-again run, taken back: counts as before it, saved at once.
  auto* undo = Child<QPushButton>(*countAgain, "btnUndo");
  EXPECT_FALSE(undo->isHidden());
  EXPECT_TRUE(Child<QPushButton>(*again, "btnUndo")->isHidden()) << "that run added nothing";
  undo->click();
  EXPECT_EQ(CountOf(WhatsAppProtocol, u"Anna - Anna", u"Hello"), 1);
  // Undo takes back the two words the count-again run added ("hello" and "anna"), so Hello returns
  // to 1. The button is then disabled and the ledger is written to disk at once.
  EXPECT_TRUE(LogLines(*countAgain).contains("WhatsApp/Anna - Anna: -2")) << LogLines(*countAgain).join("\n").toStdString();
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_TRUE(std::filesystem::exists(CountedLedgerPath(FPlugin.Path()))) << "saved at once";
  CountedLedger().Clear();
}

}  // namespace
}  // namespace lexovar
