// The plug-in's commands: the button in the host's windows, its popup menu, and the opening,
// hiding and releasing of the windows.
#include <array>

#include <QCursor>
#include <QDateTime>
#include <QLocale>
#include <QMenu>

#include "platform/utf.h"
#include "plugin/common/texts.h"
#include "plugin/engine/user_pattern.h"
#include "plugin/export/csv_file.h"
#include "plugin/export/html_report.h"
#include "plugin/guarded_call.h"
#include "plugin/live/headless_queries.h"
#include "plugin/host_text.h"
#include "plugin/import/import_source_kind.h"
#include "plugin/import/import_window.h"
#include "plugin/insights/common_words.h"
#include "plugin/insights_ui/insights_window.h"
#include "plugin/l10n/text_ids.h"
#include "platform/wide_string.h"
#include "plugin/settings/settings_text.h"
#include "plugin/store/protocols.h"
#include "plugin/store/word_ranking.h"
#include "plugin/store/word_store.h"
#include "plugin/timeline/timeline_file.h"
#include "plugin/timeline/timeline_periods.h"
#include "plugin/plugin_object.h"
#include "plugin/ui/about_window.h"
#include "plugin/ui/options_window.h"
#include "plugin/ui/report_window.h"
#include "plugin/ui/statistics_window.h"

namespace lexovar {

namespace {

// Which of the options, about, statistics, insights and report windows the host's hide request hid.
std::array<bool, 5> HiddenByHost{};

// By import source (chat_source_formats.h), the import window's title.
const char16_t* const ImportSources[] = {u"QIP Infium", u"QIP2005",   u"Telegram", u"WhatsApp", u"Discord",
                                         u"Facebook Messenger", u"Instagram", u"Signal", u"Slack"};
// Keeps one caption per import source, checked at compile time, since both the menu and the import
// window index this table by source number.
static_assert(std::size(ImportSources) == LastImportSource + 1);
// By chat export source, from Telegram on, the translated menu item (the old messenger's histories
// keep their names).
constexpr std::u16string_view ExportImportItems[] = {LangId::ImportTelegram, LangId::ImportWhatsApp, LangId::ImportDiscord,
                                                     LangId::ImportMessenger, LangId::ImportInstagram, LangId::ImportSignal,
                                                     LangId::ImportSlack};
// One translated item per source from Telegram through the last, indexed by source minus
// TelegramSource.
static_assert(std::size(ExportImportItems) == LastImportSource - TelegramSource + 1);

QString ToQString(std::u16string_view text) { return QString::fromUtf16(text.data(), text.size()); }

// A second command for an open window brings it back instead of opening another.
bool BringForward(QWidget* window) {
  // Null means no such window is open, and the caller makes one. showNormal also restores a
  // minimised window.
  if (window == nullptr) return false;
  window->showNormal();
  window->raise();
  window->activateWindow();
  return true;
}

// The compile error of one of the user's patterns in the interface's language; empty when the
// pattern compiles.
std::u16string PatternError(const TQipPlugin& plugin, std::u16string_view pattern) {
  // Compiling is the only test. An EPatternError is worded with the pattern, its offset as text
  // and the library's message; any other exception gives its own message.
  try {
    CompileUserPattern(pattern);
    return {};
  } catch (const EPatternError& error) {
    const std::u16string offset = Utf8ToUtf16OrEmpty(std::to_string(error.Offset));
    return FormatText(plugin.Translate(LangId::PatternInvalid), {pattern, offset, Utf8ToUtf16OrEmpty(error.LibraryMessage)});
  } catch (const std::exception& error) {
    return Utf8ToUtf16OrEmpty(error.what());
  }
}

}  // namespace

void TQipPlugin::BuildMenu() {
  // Captions start empty; ButtonClicked sets them at each popup, so they follow the current
  // language. The order is fixed: 0 statistics (the default action), 1 insights, 2 the import
  // submenu, 3 report, 4 separator, 5 options, 6 about.
  FMenu = std::make_unique<QMenu>();
  auto addCommand = [](QMenu* menu, const QString& caption, auto command) {
    QAction* action = menu->addAction(caption);
    // Each command runs through GuardedCall from the action's triggered signal.
    QObject::connect(action, &QAction::triggered, [command] { GuardedCall(command); });
    return action;
  };
  FMenu->setDefaultAction(addCommand(FMenu.get(), QString(), [this] { ShowStatisticsWindow(); }));
  addCommand(FMenu.get(), QString(), [this] { ShowInsightsWindow(); });
  QMenu* import = FMenu->addMenu(QString());
  for (int source = 0; source <= LastImportSource; ++source)
    addCommand(import, QString::fromUtf16(ImportSources[source]), [this, source] { ShowImportWindow(source); });
  addCommand(FMenu.get(), QString(), [this] { ShowReportWindow(); });
  FMenu->addSeparator();
  addCommand(FMenu.get(), QString(), [this] { ShowOptionsWindow(); });
  addCommand(FMenu.get(), QString(), [this] { ShowAboutWindow(); });
}

void TQipPlugin::AddButton(intptr_t messageId) {
  if (!FSettings.AddChatButton) return;
  // The icon is passed by address only when it is loaded; otherwise 0 goes to the host.
  TAddBtnInfo info{FIcon.isNull() ? 0 : reinterpret_cast<intptr_t>(&FIcon), 0, Title.data()};
  THostMessage msg{messageId, reinterpret_cast<intptr_t>(&info), 0, 0, 0, FDescriptor.ModuleHandle};
  FService->SendHostMessage(&msg);
}

void TQipPlugin::ButtonClicked(const THostMessage& msg) {
  // The clicked account is looked up before the menu opens, so a statistics or insights command
  // can open on it.
  if (FSettings.OpenChatAccount) FindClickedAccount(msg);
  if (!FMenu) return;
  const QList<QAction*> items = FMenu->actions();
  items[0]->setText(ToQString(Translate(LangId::Statistics)));
  items[1]->setText(ToQString(Translate(LangId::Insights)));
  items[2]->setText(ToQString(Translate(LangId::Import)));
  const QList<QAction*> sources = items[2]->menu()->actions();
  // Only sources from Telegram on are translated again; the earlier ones keep their names from
  // ImportSources.
  for (int source = TelegramSource; source <= LastImportSource; ++source) {
    sources[source]->setText(ToQString(Translate(ExportImportItems[source - TelegramSource])));
  }
  items[3]->setText(ToQString(Translate(LangId::ReportMenu)));
  // Index 4 is the separator, so options sits at 5 and about at 6.
  items[5]->setText(ToQString(HostString(42)));
  items[6]->setText(ToQString(Translate(LangId::About)));
  FMenu->popup(QCursor::pos());
}

// The account of the clicked chat or conference, when it has words in the store. Its protocol
// is kept by its display name, so a host that says "Agent" still opens "Mail.ru Agent".
void TQipPlugin::FindClickedAccount(const THostMessage& msg) {
  // Cleared first, so a click on a chat without words does not reopen the account of an earlier
  // click.
  FAutoOpenFound = false;
  const bool chat = msg.Id == HostMessageId::ChatButtonClicked;
  // A click that is not a chat button is treated as a conference and uses protocol 6.
  const uint8_t protocol = chat ? ProtocolNumber(HostText(msg.Arg3)) : 6;
  const AccountTable* accounts = ProtocolStores()[protocol].get();
  // Protocol 0, or a protocol with no loaded table, ends the search without an account.
  if (protocol == 0 || accounts == nullptr) return;
  std::u16string key = HostText(msg.Arg2);
  if (chat) {
    THostMessage ask{HostMessageId::FindContact, msg.Answer, msg.Arg2, 0, 0, FDescriptor.ModuleHandle};
    FService->SendHostMessage(&ask);
    // A zero low byte in the host's answer, or no contact record, means no contact was found.
    if ((ask.Answer & 0xFF) == 0 || ask.Arg3 == 0) return;
    // The key joins the id and the contact's name through ChatAccountKey and is then stripped, as
    // TLiveCounting::AccountName does, so it matches a stored key.
    key = ChatAccountKey(key, HostText(reinterpret_cast<intptr_t>(reinterpret_cast<const TContactRecord*>(ask.Arg3)->Name)));
  }
  key = StripFileNameChars(key);
  if (!accounts->contains(key)) return;
  FAutoOpenFound = true;
  FAutoOpenProtocol = ProtocolName(protocol);
  FAutoOpenAccount = key;
}

void TQipPlugin::PrepareWindow(QWidget* window, const QString& caption) {
  window->setWindowTitle(caption);
  window->setWindowIcon(FIcon);
}

void TQipPlugin::ShowStatisticsWindow() {
  if (BringForward(FStatisticsForm)) return;
  // Closing goes to StatisticsClosed, which keeps the view settings and the export folder.
  FStatisticsForm = new TStatisticsForm([this](std::u16string_view id) { return Translate(id); },
                                        [this](TStatisticsForm* form) { StatisticsClosed(form); }, FDialogs);
  PrepareWindow(FStatisticsForm, ToQString(Title));
  // The window opens on the clicked account only when the setting is on and the click found one.
  TStatisticsSetup setup{FSettings.ShowMoreMode, FSettings.ShowFirstCount, FSettings.ShowMoreCount,
                         FSettings.OpenChatAccount && FAutoOpenFound, FAutoOpenProtocol, FAutoOpenAccount,
                         ToQString(HostString(11)), FSettings.HideCommonWords,
                         FFolder + std::string(CommonWordsFileName),
                         [this](bool hide) { FSettings.HideCommonWords = hide; }, FExportFolder};
  setup.Grouping = {FSettings.GroupWordForms, FSettings.GroupCaseForms};
  setup.LatinWordsLanguage = FSettings.LatinWordsLanguage;
  setup.GroupingChanged = [this](TWordGrouping grouping) { RememberGrouping(grouping); };
  setup.ShowUseDates = FSettings.ShowUseDates;
  setup.ShowUseDatesChanged = [this](bool shown) { FSettings.ShowUseDates = shown; };
  FStatisticsForm->Setup(setup);
  FStatisticsForm->show();
}

void TQipPlugin::ShowStatisticsOn(const std::u16string& protocol, const std::u16string& account, const std::u16string& word) {
  ShowStatisticsWindow();
  // ShowStatisticsWindow may only bring an existing window forward; either way, that window is
  // then moved to the account and word.
  FStatisticsForm->ShowAccountWord(protocol, account, word);
}

void TQipPlugin::RememberGrouping(TWordGrouping grouping) {
  FSettings.GroupWordForms = grouping.Forms;
  FSettings.GroupCaseForms = grouping.Case;
}

void TQipPlugin::ShowInsightsWindow() {
  const bool chat = FSettings.OpenChatAccount && FAutoOpenFound;
  ShowInsightsOn(chat ? FAutoOpenProtocol : std::u16string(), chat ? FAutoOpenAccount : std::u16string());
}

void TQipPlugin::ShowInsightsOn(const std::u16string& protocol, const std::u16string& account) {
  if (BringForward(FInsightsForm)) return;
  TInsightsCallbacks callbacks{
      [this](std::u16string_view id) { return Translate(id); },
      [this](QWidget* window) { WindowClosed(window); },
      [this](bool hide) { FSettings.HideCommonWords = hide; },
      [this](const std::u16string& protocol, const std::u16string& account, const std::u16string& word) {
        // Guarded on its own, because the insights window calls it.
        GuardedCall([&] { ShowStatisticsOn(protocol, account, word); });
      }};
  callbacks.GroupingChanged = [this](TWordGrouping grouping) { RememberGrouping(grouping); };
  FInsightsForm = new TInsightsForm(std::move(callbacks), FDialogs);
  PrepareWindow(FInsightsForm, ToQString(Translate(LangId::Insights)));
  TInsightsSetup setup{protocol, account, FSettings.HideCommonWords, FFolder + std::string(CommonWordsFileName),
                      HostString(11)};
  setup.Grouping = {FSettings.GroupWordForms, FSettings.GroupCaseForms};
  setup.LatinWordsLanguage = FSettings.LatinWordsLanguage;
  FInsightsForm->Setup(setup);
  FInsightsForm->show();
}

void TQipPlugin::ShowImportWindow(int source) {
  if (BringForward(FImportForm)) return;
  // An open import window is only brought forward, and no second import is started.
  NewImportWindow(source, false)->StartImport();
}

TImportForm* TQipPlugin::NewImportWindow(int source, bool saveAfterRun) {
  TImportCallbacks callbacks{[this](std::u16string_view id) { return Translate(id); },
                             [this](TImportForm* form) { WindowClosed(form); },
                             [this](std::u16string& text) { CleanText(text); },
                             [this](std::u16string_view word) { return IsIgnoredWord(word); },
                             [this, saveAfterRun] {
                               // What the front door imported is for the other programs too.
                               if (saveAfterRun) SaveLoadedStores();
                               TellHostCountsChanged();
                             }};
  FImportForm = new TImportForm(std::move(callbacks), FDialogs, static_cast<uint8_t>(source), FFolder);
  QString caption = ToQString(Title) + QStringLiteral(" << ") + QString::fromUtf16(ImportSources[source]);
  // Every '&' is removed from the caption.
  PrepareWindow(FImportForm, caption.remove(u'&'));
  FImportForm->SetButtonCaptions(ToQString(HostString(11)), ToQString(HostString(14)));
  return FImportForm;
}

void TQipPlugin::TellHostCountsChanged() {
  THostMessage msg{HostMessageId::CountsChanged, 0, 0, 0, 0, FDescriptor.ModuleHandle};
  FService->SendHostMessage(&msg);
}

// A host with a window of its own (the front door) opens ours on an account or a dropped file.
void TQipPlugin::OpenWindowForHost(THostMessage& msg) {
  // Stores must already be loaded, since every window reads them.
  if (!FStoresLoaded) throw EPluginError("A window was asked for before the run");
  const std::u16string subject = HostText(msg.Arg2);
  switch (msg.Arg1) {
    case PluginWindowKind::Import: {
      const std::optional<uint8_t> source = ImportSourceOf(Utf16ToUtf8(subject));
      if (!source) {
        // Answers: 2 for an unknown source, 3 while an import is running, and 1 once a window is
        // opened; an unknown window kind throws.
        msg.Answer = 2;
        return;
      }
      if (FImportForm != nullptr && FImportForm->IsRunning()) {
        BringForward(FImportForm);
        msg.Answer = 3;
        return;
      }
      // An idle import window is closed, so the new one runs on the dropped file.
      if (FImportForm != nullptr) FImportForm->close();
      NewImportWindow(*source, true)->StartImportOf(ToQString(subject));
      break;
    }
    case PluginWindowKind::Report: ShowReportWindow(); break;
    case PluginWindowKind::Statistics:
    case PluginWindowKind::Insights:
    // RequireNamedAccount throws for a name not in the store, so nothing is opened.
    case PluginWindowKind::ExportCsv: OpenAccountWindow(msg.Arg1, RequireNamedAccount(subject)); break;
    default: throw EPluginError("Unknown window " + std::to_string(msg.Arg1));
  }
  msg.Answer = 1;
}

void TQipPlugin::OpenAccountWindow(intptr_t kind, const TNamedAccount& account) {
  const std::u16string protocol = ProtocolName(account.Protocol);
  if (kind == PluginWindowKind::Statistics) return ShowStatisticsOn(protocol, account.Key, std::u16string());
  if (kind == PluginWindowKind::Insights) {
    // The open insights window is closed, so that the window shown is set up on this account.
    if (FInsightsForm != nullptr) FInsightsForm->close();
    return ShowInsightsOn(protocol, account.Key);
  }
  const QString path = ChooseFileToWrite(FDialogs, nullptr, ToQString(Translate(LangId::CsvFileFilter)), FExportFolder,
                                         QStringLiteral("csv"));
  // An empty path means the user cancelled the dialog.
  if (path.isEmpty()) return;
  // RequireNamedAccount already found this table, so the pointer is not null.
  const WordTable& words = *FindAccount(account.Protocol, account.Key);
  // Every word is ranked, without grouping.
  const std::vector<RankedWord> rows = MostUsedWords(words, words.Size());
  WriteOrShowError(FDialogs, nullptr, ToQString(Translate(LangId::WriteFailed)), path,
                   [&rows](const std::string& file) { WriteCsvFile(file, rows); });
}

void TQipPlugin::ShowOptionsWindow() {
  if (BringForward(FOptionsForm)) return;
  FOptionsForm = new TOptionsForm([this](std::u16string_view id) { return Translate(id); },
                                  [this](TOptionsForm* form) { GuardedCall([&] { OptionsAccepted(form); }); },
                                  [this](QWidget* window) { WindowClosed(window); },
                                  [this](std::u16string_view pattern) { return PatternError(*this, pattern); }, FDialogs);
  PrepareWindow(FOptionsForm, ToQString(Title));
  FOptionsForm->SetButtonCaptions(ToQString(HostString(11)), ToQString(HostString(14)));
  FOptionsForm->SetValues(FSettings, PatternsToShow());
  FOptionsForm->show();
}

// With the filter off the memo shows the patterns last in force in this run, or else those the
// host still keeps, so that ticking the filter again does not replace them by an empty list.
TPatternList TQipPlugin::PatternsToShow() const {
  if (FPatterns) return *FPatterns;
  if (FPatternsSwitchedOff) return *FPatternsSwitchedOff;
  const THostOptionsRecord* record = FService->GetOptionsRecord(FDescriptor.ModuleHandle);
  return record != nullptr ? LinesThroughAnsi(WideStringText(record->PatternsText)) : TPatternList();
}

void TQipPlugin::ShowAboutWindow() {
  if (BringForward(FAboutForm)) return;
  FAboutForm = new TAboutForm([this](QWidget* window) { WindowClosed(window); });
  const QString caption = ToQString(Translate(LangId::About));
  PrepareWindow(FAboutForm, caption);
  FAboutForm->SetTexts(ToQString(Title) + QStringLiteral(" v") + ToQString(VersionText), ToQString(AuthorName), caption,
                       ToQString(HostString(11)));
  FAboutForm->show();
}

// The date, the decimal mark and the digit groups as the report's language writes them; word
// families as the user groups them.
ReportOptions TQipPlugin::ReportOptionsNow(size_t detailedAccounts) const {
  // The locale comes from the translated report-language id, so the date and number forms follow
  // the report's language, not the system's.
  const QLocale locale(ToQString(Translate(LangId::ReportLanguage)));
  ReportOptions options{detailedAccounts, [this](std::u16string_view id) { return Translate(id); },
                        locale.toString(QDateTime::currentDateTime(), QLocale::ShortFormat).toStdU16String(),
                        locale.decimalPoint().toStdU16String(), locale.groupSeparator().toStdU16String(),
                        {FSettings.GroupWordForms, FSettings.GroupCaseForms}, FSettings.LatinWordsLanguage};
  // The all-time section is filled on every call; a period report replaces it later through
  // LimitReportToPeriod.
  SetOverTimeOfAllTime(options);
  return options;
}

void TQipPlugin::ShowReportWindow() {
  if (BringForward(FReportForm)) return;
  FReportForm = new TReportForm([this](std::u16string_view id) { return Translate(id); }, [this](QWidget* window) { WindowClosed(window); },
                                [this](QWidget* owner, std::optional<std::pair<int32_t, int32_t>> days) {
                                  bool written = false;
                                  GuardedCall([&] { written = WriteReportOf(owner, days); });
                                  return written;
                                });
  PrepareWindow(FReportForm, ToQString(Title));
  FReportForm->SetCancelCaption(ToQString(HostString(14)));
  FReportForm->show();
}

// A period's report is of the words the timeline dates in it, as --report --from --to writes it;
// that it holds none is said before the user is asked for a file.
bool TQipPlugin::WriteReportOf(QWidget* owner, std::optional<std::pair<int32_t, int32_t>> days) {
  ReportOptions options = ReportOptionsNow(ReportOptions{}.DetailedAccounts);
  std::optional<ProtocolSlots> inPeriod;
  if (days) {
    try {
      // `days` holds the first and last day. A null result means no words are dated in the period.
      inPeriod = LimitReportToPeriod(options, ReadableTimeline(), days->first, days->second);
    } catch (const std::exception& error) {
      // A timeline that cannot be opened, or a damaged row: said with its reason.
      const std::u16string reason = Utf8ToUtf16Replacing(error.what());
      FDialogs.ShowError(owner, ToQString(Title), ToQString(FormatText(Translate(LangId::ReportNotWritten), {reason})));
      return false;
    }
    if (!inPeriod) {
      FDialogs.ShowError(owner, ToQString(Title), ToQString(Translate(LangId::ReportNoWordsInPeriod)));
      return false;
    }
  }
  // The file is asked for only after the period has been checked, so a period without words never
  // gets as far as the dialog.
  const QString path =
      ChooseFileToWrite(FDialogs, owner, ToQString(Translate(LangId::ReportFileFilter)), FExportFolder, QStringLiteral("html"));
  if (path.isEmpty()) return false;
  return WriteOrShowError(FDialogs, owner, ToQString(Translate(LangId::WriteFailed)), path, [&](const std::string& file) {
    // A period writes its slots; otherwise all loaded stores are written.
    WriteReport(file, inPeriod ? *inPeriod : ProtocolStores(), options);
  });
}

// The pattern list exists exactly while its filter is on.
void TQipPlugin::OptionsAccepted(TOptionsForm* form) {
  form->ApplyTo(FSettings);
  // Filter on: the form's list replaces the one in force. Filter off: the current list is kept
  // aside for PatternsToShow.
  if (FSettings.ApplyUserPatterns) FPatterns = std::make_unique<TPatternList>(form->Patterns());
  else if (FPatterns) FPatternsSwitchedOff = std::move(FPatterns);
  // Autosave is applied again, since the accepted options may have changed it.
  ApplyAutoSave();
  WindowClosed(form);
}

void TQipPlugin::StatisticsClosed(TStatisticsForm* form) {
  FSettings.ShowMoreCount = form->ShowMoreValue();
  FSettings.ShowFirstCount = form->ShowFirstValue();
  FSettings.ShowMoreMode = form->ShowMoreChecked();
  FExportFolder = form->ExportFolder();
  // The pointer is cleared only when this is the current window; ReleaseLater puts deletion off
  // until after the close.
  if (form == FStatisticsForm) FStatisticsForm = nullptr;
  ReleaseLater(form);
}

// The window is deleted by the event loop once its closing has completed, never inside it.
void TQipPlugin::WindowClosed(QWidget* window) {
  // A window this class does not track is ignored and not released.
  if (window == FOptionsForm) FOptionsForm = nullptr;
  else if (window == FAboutForm) FAboutForm = nullptr;
  else if (window == FImportForm) FImportForm = nullptr;
  else if (window == FInsightsForm) FInsightsForm = nullptr;
  else if (window == FReportForm) FReportForm = nullptr;
  else return;
  ReleaseLater(window);
}

void TQipPlugin::HideWindows(bool hide) {
  // The order must match HiddenByHost's indices. The import window is not in the list, so a host
  // hide request leaves it alone.
  const std::array<QWidget*, 5> windows{FOptionsForm, FAboutForm, FStatisticsForm, FInsightsForm, FReportForm};
  for (size_t i = 0; i < windows.size(); ++i) {
    if (hide && windows[i] != nullptr && windows[i]->isVisible()) {
      windows[i]->hide();
      HiddenByHost[i] = true;
    } else if (!hide && HiddenByHost[i]) {
      if (windows[i] != nullptr) windows[i]->show();
      HiddenByHost[i] = false;
    }
  }
}

// Windows use the plug-in's resources, so they close before the resources go. Their closing
// hands them to the event loop for deletion, as a close by the user does.
void TQipPlugin::CloseWindows() {
  // The import window is also closed here, unlike in HideWindows.
  for (QWidget* window : std::array<QWidget*, 6>{FOptionsForm, FAboutForm, FStatisticsForm, FImportForm, FInsightsForm, FReportForm})
    if (window != nullptr) window->close();
}

void TQipPlugin::RunHeadlessImport(THostMessage& msg) {
  // With the flag bit set in Arg1, Arg2 points to a TImportRequest; without it, Arg2 is the path
  // text itself. The rest of Arg1 is the source.
  const bool requestGiven = (msg.Arg1 & HostMessageId::ImportRequestGiven) != 0;
  intptr_t source = msg.Arg1 & ~HostMessageId::ImportRequestGiven;
  const auto* request = requestGiven ? reinterpret_cast<const TImportRequest*>(msg.Arg2) : nullptr;
  if (requestGiven && request == nullptr) throw EPluginError("Import request missing");
  const std::u16string path = request != nullptr ? HostText(reinterpret_cast<intptr_t>(request->Path)) : HostText(msg.Arg2);
  const auto* progress = reinterpret_cast<const TImportProgress*>(msg.Arg3);
  // Detection by content: when no source matches, the reasons go to the progress log and
  // msg.Answer is left as it was.
  if (source == HostMessageId::ImportSourceByContent) {
    const std::optional<uint8_t> found = ImportSourceOf(Utf16ToUtf8(path));
    if (!found) return LogWhyNothingIsImported(Utf16ToUtf8(path), progress);
    source = *found;
  }
  // An out-of-range source throws with the raw Arg1, flag included.
  if (source < HistoryFilesSource || source > LastImportSource) throw EPluginError("Unknown import source " + std::to_string(msg.Arg1));
  // The form lives on the stack and is never shown, so its close callback does nothing, and no
  // finish callback is given.
  TImportCallbacks callbacks{[this](std::u16string_view id) { return Translate(id); }, [](TImportForm*) {},
                             [this](std::u16string& text) { CleanText(text); },
                             [this](std::u16string_view word) { return IsIgnoredWord(word); }};
  TImportForm form(std::move(callbacks), FDialogs, static_cast<uint8_t>(source), FFolder);
  if (request != nullptr && request->ChosenUser != nullptr) form.SetChosenUser(request->ChosenUser);
  if (request != nullptr) form.SetCountAgain(request->CountAgain != 0);
  // FImporting is true for the run and is reset on every exit, including a throw from RunHeadless.
  struct TImportingWhileAlive {
    bool& Importing;
    ~TImportingWhileAlive() { Importing = false; }
  } importing{FImporting = true};
  const bool finished = form.RunHeadless(Utf16ToUtf8(path), progress);
  // Answers: 2 when a user must be chosen, 0 when not finished, 3 when finished after reading the
  // files only in part, 1 when finished.
  if (form.NeedsChosenUser()) msg.Answer = 2;
  else msg.Answer = !finished ? 0 : form.ReadFilesInPart() ? 3 : 1;
}

void TQipPlugin::LogWhyNothingIsImported(const std::string& path, const TImportProgress* progress) {
  // Without a log sink there is nowhere to say why, so the call is silent.
  if (progress == nullptr || progress->LogLine == nullptr) return;
  const auto log = [&](std::u16string_view indent, std::u16string_view stringId, const std::string& text) {
    const std::u16string line = std::u16string(indent) + FormatText(Translate(stringId), {Utf8ToUtf16Replacing(text)});
    progress->LogLine(progress->Context, line.c_str());
  };
  // An unusable path gives only that reason; otherwise a general line comes first, then indented
  // notes.
  if (const auto unusable = UnusablePathTextId(path)) return log(u"", *unusable, path);
  log(u"", LangId::NoSourceImp, path);
  for (const auto& [text, stringId] : NotesOnNothingFound(path)) log(u"    ", stringId, text);
}

// A failed query tells the host why; it is the host's answer to print, not the plug-in's error.
void TQipPlugin::RunHeadlessQuery(THostMessage& msg) {
  // Arg1 is the query kind; Arg2 points to the arguments and the output callbacks.
  const auto* query = reinterpret_cast<const THeadlessQuery*>(msg.Arg2);
  if (query == nullptr) throw EPluginError("A query without its arguments");
  const TQueryOutput& output = query->Output;
  std::vector<std::u16string> arguments;
  for (int32_t i = 0; i < query->ArgumentCount; ++i) arguments.emplace_back(HostText(reinterpret_cast<intptr_t>(query->Arguments[i])));
  try {
    // Thrown inside the try, so the host's error sink gets the reason instead of the plug-in's
    // error path.
    if (!FStoresLoaded) throw std::runtime_error("The plug-in is not running.");
    AnswerHeadlessQuery(*this, msg.Arg1, arguments, [&](std::u16string_view line) {
      // Each line is copied into a terminated string for the host; lines are dropped when the host
      // gave no line sink.
      if (output.Line != nullptr) output.Line(output.Context, std::u16string(line).c_str());
    });
    // Answer is set only on success. A caught failure leaves it unchanged, and exceptions that are
    // not std::runtime_error go on to the caller.
    msg.Answer = 1;
  } catch (const std::runtime_error& error) {
    if (output.Error != nullptr) output.Error(output.Context, Utf8ToUtf16OrEmpty(error.what()).c_str());
  }
}

}  // namespace lexovar
