// TQipPlugin: the one object that the host holds. It owns the plug-in's resources (translations,
// icon, menu, autosave timer, the windows, the settings and the pattern list), routes every
// host message to its handler and decides when the process-wide word store is read and written.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QIcon>
#include <QPointer>

#include "plugin/host_api.h"
#include "plugin/insights/word_families.h"
#include "plugin/live/headless_queries.h"
#include "plugin/l10n/translations.h"
#include "plugin/settings/settings.h"
#include "plugin/ui/qt_translations.h"

class QAction;
class QFileSystemWatcher;
class QMenu;
class QTimer;
class QWidget;

namespace lexovar {

class IDialogs;
class TAboutForm;
class TImportForm;
class TInsightsForm;
class TOptionsForm;
class TReportForm;
class TStatisticsForm;
class TTextCleaner;

class TQipPlugin final : public IHostedPlugin, public IQueryContext {
 public:
  // Holds one reference to the service (not null) until the object is freed. Message boxes and file
  // dialogs go through `dialogs` (tests pass their own).
  TQipPlugin(IQIPPluginService* service, IDialogs& dialogs);
  TQipPlugin(const TQipPlugin&) = delete;
  TQipPlugin& operator=(const TQipPlugin&) = delete;

  int32_t QueryInterface(const void* iid, void** obj) override;
  int32_t AddRef() override;
  // Frees the object at the last reference.
  int32_t Release() override;
  TPluginDescriptor* GetDescriptor() override;
  // Never throws: a handler's failure is written to the error log.
  void HandleHostMessage(THostMessage* msg) override;

  // The translated text of a string id in the current language.
  std::u16string Translate(std::u16string_view id) const override;
  // The host's own text number n (message 29); empty when the host gives none.
  std::u16string HostString(intptr_t number) const;
  // Makes `name` the language when the translation file has a section of that name.
  void SetLanguage(std::u16string_view name);
  // The cleaning and the word filter with the current settings (the import window's callbacks).
  void CleanText(std::u16string& text);
  bool IsIgnoredWord(std::u16string_view word) const;

  const TSettings& Settings() const override { return FSettings; }
  const TPatternList* Patterns() const { return FPatterns.get(); }
  const std::string& Folder() const override { return FFolder; }
  // The windows that are open now, or null.
  TStatisticsForm* StatisticsForm() const { return FStatisticsForm; }
  TImportForm* ImportForm() const { return FImportForm; }
  TOptionsForm* OptionsForm() const { return FOptionsForm; }
  TAboutForm* AboutForm() const { return FAboutForm; }
  TInsightsForm* InsightsForm() const { return FInsightsForm; }
  TReportForm* ReportForm() const { return FReportForm; }
  QMenu* Menu() const { return FMenu.get(); }
  const QTimer* AutoSaveTimer() const { return FAutoSaveTimer.get(); }

  // The menu's commands (public so that the menu and the host's message 6 reach them alike).
  void ShowStatisticsWindow();
  // source: 0 history files, 1 text histories (the sub-item's position).
  void ShowImportWindow(int source);
  void ShowOptionsWindow();
  void ShowAboutWindow();
  void ShowInsightsWindow();
  // Keeps the windows' "Group word forms" and "Group case forms" for the next time.
  void RememberGrouping(TWordGrouping grouping);
  // The insights window on the account (none chosen when empty).
  void ShowInsightsOn(const std::u16string& protocol, const std::u16string& account);
  // The statistics window on the account, its search set to the word.
  void ShowStatisticsOn(const std::u16string& protocol, const std::u16string& account, const std::u16string& word);
  // The report's window: its period, then where to save it.
  void ShowReportWindow();
  // The report's texts in the current language, made now, with this many accounts in detail.
  ReportOptions ReportOptionsNow(size_t detailedAccounts) const override;

 private:
  ~TQipPlugin();

  void Dispatch(THostMessage& msg);
  void OnLoaded();
  void Start();
  void Stop(bool quitting);
  void InitResources();
  void ReleaseResources(bool withStores);
  void LoadSettings();
  void SaveSettings();
  void ApplyAutoSave();
  void AutoSaveTick();
  void SaveLoadedStores();
  // Another program may save into the same profile: its saves are read when the folders change.
  void WatchStoreFolders();
  void ReadOthersSaves();
  void CountMessage(const THostMessage& msg);
  void ShowOldHostMessage();
  TTextCleaner& Cleaner();

  // Part of the commands: the button, the menu and the windows (plugin_commands.cpp).
  void BuildMenu();
  void AddButton(intptr_t messageId);
  void ButtonClicked(const THostMessage& msg);
  void FindClickedAccount(const THostMessage& msg);
  void HideWindows(bool hide);
  void RunHeadlessImport(THostMessage& msg);
  // The log lines of a headless import that found nothing to import in `path`, and why.
  void LogWhyNothingIsImported(const std::string& path, const TImportProgress* progress);
  void RunHeadlessQuery(THostMessage& msg);
  void OpenWindowForHost(THostMessage& msg);
  void OpenAccountWindow(intptr_t kind, const TNamedAccount& account);
  // The report of all time or of a period's days, where the user chooses; true when written.
  bool WriteReportOf(QWidget* owner, std::optional<std::pair<int32_t, int32_t>> days);
  TImportForm* NewImportWindow(int source, bool saveAfterRun);
  void TellHostCountsChanged();
  void OptionsAccepted(TOptionsForm* form);
  TPatternList PatternsToShow() const;
  void StatisticsClosed(TStatisticsForm* form);
  void WindowClosed(QWidget* window);
  void CloseWindows();
  // Hands a window or the menu to the event loop for deletion and remembers it, so that freeing
  // the object deletes what the loop has not yet reached (the module may be unloaded next).
  void ReleaseLater(QObject* object);
  void PrepareWindow(QWidget* window, const QString& caption);

  int32_t FReferences = 1;
  IQIPPluginService* FService;
  TPluginDescriptor FDescriptor{};
  std::u16string FModulePath;
  std::string FFolder;
  bool FRunning = false;
  TTranslations FTranslations;
  TQtTranslations FQtTranslations;
  bool FStoresLoaded = false;
  QIcon FIcon;
  std::unique_ptr<QMenu> FMenu;
  std::unique_ptr<QTimer> FAutoSaveTimer;
  std::unique_ptr<QFileSystemWatcher> FStoreWatch;
  std::unique_ptr<QTimer> FStoreWatchDelay;
  bool FImporting = false;  // a headless import runs
  bool FAutoOpenFound = false;
  std::u16string FAutoOpenProtocol;
  std::u16string FAutoOpenAccount;
  // Where the export and report dialogs open: the folder of the last file written.
  QString FExportFolder;
  TStatisticsForm* FStatisticsForm = nullptr;
  TImportForm* FImportForm = nullptr;
  TOptionsForm* FOptionsForm = nullptr;
  TAboutForm* FAboutForm = nullptr;
  TInsightsForm* FInsightsForm = nullptr;
  TReportForm* FReportForm = nullptr;
  std::unique_ptr<TPatternList> FPatterns;
  // The patterns last in force in this run, kept when their filter is switched off: the options
  // window shows them rather than the host's text, which is written only at quit.
  std::unique_ptr<TPatternList> FPatternsSwitchedOff;
  TSettings FSettings;
  // The cleaning's compiled patterns and smiley codes, kept from text to text.
  std::unique_ptr<TTextCleaner> FCleaner;
  IDialogs& FDialogs;
  bool FOwnsApplication = false;
  std::vector<QPointer<QObject>> FReleased;
};

}  // namespace lexovar
