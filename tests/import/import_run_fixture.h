// What the tests of whole import runs share: a view that keeps the log, short texts for its
// lines, a plug-in folder with the decoder library, and a run over a folder or file.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/common/error_log.h"
#include "plugin/engine/text_cleaner.h"
#include "plugin/engine/word_counting.h"
#include "plugin/import/import_run.h"
#include "plugin/settings/settings.h"
#include "plugin/store/counted_ledger.h"
#include "plugin/store/word_store.h"
#include "tests/support/test_support.h"

namespace lexovar {

// Stands in for the window during a run. It keeps only what the tests check: each finished log
// line whole, and each progress position. Shown paths, partial lines and the decoder notice are
// dropped.
class TRecordingView : public IImportView {
 public:
  void ShowPath(std::u16string_view) override {}
  void AddLogLine(std::u16string_view) override {}
  // The first argument is ignored, so Lines holds each line exactly as the run finished it, in the
  // order they were finished.
  void FinishLogLine(std::u16string_view, std::u16string_view wholeLine) override { Lines.emplace_back(wholeLine); }
  // Progress keeps the latest position, and ShownProgress keeps every one, so a test can check
  // that the bar only moved forward.
  void ShowProgress(int position) override {
    Progress = position;
    ShownProgress.push_back(position);
  }
  void ShowDecoderMissing(std::u16string_view) override {}
  // An empty hook does nothing. A test sets one to act while a run is still in progress.
  void LetMessagesRun() override {
    if (OnLetMessagesRun) OnLetMessagesRun();
  }

  std::vector<std::u16string> Lines;
  int Progress = 0;
  std::vector<int> ShownProgress;  // every position shown, in turn
  std::function<void()> OnLetMessagesRun;
};

// Uses at(), so an id missing from the table throws std::out_of_range. A run that asks for a text
// the tests do not expect fails loudly instead of logging a blank. The %d and %s placeholders are
// left for the run to fill.
inline std::u16string Translate(std::u16string_view id) {
  static const std::map<std::u16string_view, std::u16string_view> texts = {
      {u"OkImp", u" ok %d/%d"}, {u"CorruptImp", u" damaged %d/%d"}, {u"Finished", u"Finished"},
      {u"ChooseUser", u"Who are you?"}, {u"ImpFault", u"fault: %s"}, {u"NotUtf8Imp", u"not UTF-8: %d"}, {u"CutImp", u"cut: %d at %d"},
      {u"MessagesImp", u"new %d, before %d"}, {u"RewrittenImp", u"rewritten"}, {u"FileNotFound", u"no %s"},
      {u"UndoneImp", u"Taken back: %s"}, {u"UndoneWordsImp", u"%s/%s: %d words taken back"},
      {u"UndoneLedgerImp", u"ledger: %d"}, {u"NothingToUndoImp", u"nothing to take back"},
      {u"UndoChangedImp", u"edited since"}, {u"NoExportImp", u"no export in %s"}, {u"NothingReadImp", u"nothing read in %s"},
      {u"ImportElsewhereImp", u"another program imports"}, {u"UndoElsewhereImp", u"another program imports: no undo"}, {u"UndoWordsLostImp", u"words lost"}, {u"MissingPathImp", u"missing %s"},
      {u"NotFileImp", u"no file or folder %s"}, {u"NoSourceImp", u"nothing to import in %s"}, {u"SkippedImp", u"skipped %s"},
      {u"LinkSkippedImp", u"link skipped %s"}, {u"SlackFolderImp", u"unpacked Slack"}, {u"ZipUnpackImp", u"unpack the ZIP"},
      {u"ReadInPartImp", u"read in part: %d"}};
  return std::u16string(texts.at(id));
}

// Gives 0 both when the account does not exist and when the word is not in it, so a test cannot
// tell those two cases apart.
inline int32_t CountOf(uint8_t protocol, std::u16string_view account, std::u16string_view word) {
  const WordTable* table = FindAccount(protocol, account);
  const int32_t* count = table ? table->Find(word) : nullptr;
  return count ? *count : 0;
}

class TImportRunFixture : public testing::Test {
 protected:
  // The stores and the ledger are global, so they are emptied before and after each test to keep
  // counts from leaking between tests. The decoder library is copied into the fresh plug-in folder
  // because the run loads it from there.
  void SetUp() override {
    ReleaseStores();
    CountedLedger().Clear();
    SetErrorLogPath(FPlugin.Path() + "Errors.log");
    std::filesystem::copy_file(std::string(LEXOVAR_PLUGIN_BUILD_DIR) + "ysv.so", FPlugin.Path() + "ysv.so");
  }
  void TearDown() override {
    SetErrorLogPath("");
    ReleaseStores();
    CountedLedger().Clear();
  }

  // A run with the default settings' cleaning and word filter, logging to FView.
  std::unique_ptr<TImportRun> NewRun(uint8_t source) {
    // FView is shared by every run in a test, so each new run starts with an empty log and an
    // empty progress history.
    FView.Lines.clear();
    FView.ShownProgress.clear();
    return std::make_unique<TImportRun>(
        Translate,
        TCountingCallbacks{[this](std::u16string& text) { FCleaner.CleanText(text, FSettings, nullptr); },
                           [this](std::u16string_view token) { return IsIgnoredWord(token, FSettings); }},
        FView, source, FPlugin.Path());
  }
  // True when the run finished without asking who the user is; the log is in FView.Lines.
  bool Run(uint8_t source, const std::string& path, std::u16string me = {}, bool countAgain = false) {
    // Returns false when the run stopped to ask who the user is, or was cancelled. FSenders and
    // FNothingRead are kept for the test to inspect afterwards.
    const std::unique_ptr<TImportRun> run = NewRun(source);
    run->SetDirectory(path);
    run->SetChosenUser(std::move(me));
    run->SetCountAgain(countAgain);
    run->Run();
    FSenders = run->SendersToChoose();
    FNothingRead = run->NothingRead();
    return !run->NeedsChosenUser() && !run->Cancelled();
  }

  test::TemporaryFolder FPlugin;
  // Members are built in declaration order, so FPlugin must be declared before FCleaner, which is
  // built from its path.
  TTextCleaner FCleaner{FPlugin.Path()};
  TSettings FSettings = TSettings::Defaults();
  TRecordingView FView;
  TSenderCounts FSenders;
  bool FNothingRead = false;
};

}  // namespace lexovar
