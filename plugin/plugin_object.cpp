// TQipPlugin: the one object that the host holds.
#include "plugin/plugin_object.h"

#include <cstdlib>

#include <QApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMenu>
#include <QThreadPool>
#include <QTimer>

#include "platform/dynamic_library.h"
#include "platform/files.h"
#include "platform/utf.h"
#include "plugin/common/error_log.h"
#include "plugin/common/texts.h"
#include "plugin/engine/message_intake.h"
#include "plugin/engine/text_cleaner.h"
#include "plugin/engine/word_counting.h"
#include "plugin/guarded_call.h"
#include "plugin/host_text.h"
#include "plugin/import/import_window.h"
#include "plugin/insights_ui/insights_window.h"
#include "plugin/settings/autosave_period.h"
#include "plugin/settings/settings_record.h"
#include "plugin/store/store_files.h"
#include "plugin/timeline/timeline_file.h"
#include "plugin/store/word_store.h"
#include "plugin/ui/dialogs.h"
#include "plugin/ui/statistics_window.h"

namespace lexovar {

namespace {

constexpr char16_t OldHostText[] =
    u"Sorry, this plugin needs QIP Infium 9005 or higher to work. Please update your software";

// An address inside this module, for finding the module's file when the host gave no handle.
void AddressInsideModule() {}

// The plug-in keeps an application object of its own only when the host has none (a host that
// is not a Qt program); it lives until the object that made it is freed. Without any display a
// Qt application would end the host's process, so it then runs offscreen.
bool EnsureApplication() {
  if (QCoreApplication::instance() != nullptr) return false;
  static int argc = 1;
  static char name[] = "LexovarII", platformOption[] = "-platform", offscreen[] = "offscreen";
  static char* argv[] = {name, platformOption, offscreen, nullptr};
  const bool noDisplay = std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
                         std::getenv("WAYLAND_DISPLAY") == nullptr;
  argc = noDisplay ? 3 : 1;
  new QApplication(argc, argv);
  return true;
}

QString ToQString(std::u16string_view text) { return QString::fromUtf16(text.data(), text.size()); }

// The messages whose handlers can make a window, a menu or a message box: a host that is not a
// Qt program may send some of them before the run, when the plug-in has no application yet.
bool MayMakeWidgets(intptr_t id) {
  namespace Id = HostMessageId;
  return id == Id::Run || id == Id::Enable || id == Id::Options || id == Id::OldHost || id == Id::HeadlessImport ||
         id == Id::ChatButtonClicked || id == Id::ConferenceButtonClicked || id == Id::OpenPluginWindow;
}

}  // namespace

TQipPlugin::TQipPlugin(IQIPPluginService* service, IDialogs& dialogs) : FService(service), FDialogs(dialogs) {
  FService->AddRef();
}

TQipPlugin::~TQipPlugin() {
  CloseWindows();
  if (FImportForm != nullptr && FImportForm->IsRunning()) FImportForm->DetachFromPlugin();
  for (const QPointer<QObject>& object : FReleased) delete object.data();
  FMenu.reset();
  FAutoSaveTimer.reset();
  FService->Release();
  if (FOwnsApplication) delete QCoreApplication::instance();
}

int32_t TQipPlugin::QueryInterface(const void*, void** obj) {
  constexpr int32_t NoInterface = static_cast<int32_t>(0x80004002u);
  if (obj != nullptr) *obj = nullptr;
  return NoInterface;
}

int32_t TQipPlugin::AddRef() { return ++FReferences; }

int32_t TQipPlugin::Release() {
  const int32_t left = --FReferences;
  if (left == 0) delete this;
  return left;
}

TPluginDescriptor* TQipPlugin::GetDescriptor() { return &FDescriptor; }

void TQipPlugin::HandleHostMessage(THostMessage* msg) {
  if (msg != nullptr) GuardedCall([&] { Dispatch(*msg); });
}

void TQipPlugin::Dispatch(THostMessage& msg) {
  namespace Id = HostMessageId;
  if (MayMakeWidgets(msg.Id)) FOwnsApplication = EnsureApplication() || FOwnsApplication;
  switch (msg.Id) {
    case Id::Loaded: return OnLoaded();
    case Id::Run:
    case Id::Enable: return Start();
    case Id::Quit: return Stop(true);
    case Id::Disable: return Stop(false);
    case Id::Options: return ShowOptionsWindow();
    case Id::ChatMessageSent:
    case Id::ConferenceMessageSent: return CountMessage(msg);
    case Id::OldHost: return ShowOldHostMessage();
    case Id::ChatButtonsAllowed: return AddButton(Id::AddChatButton);
    case Id::ConferenceButtonsAllowed: return AddButton(Id::AddConferenceButton);
    case Id::ChatButtonClicked:
    case Id::ConferenceButtonClicked: return ButtonClicked(msg);
    case Id::HideWindows: return HideWindows(msg.Arg1 != 0);
    case Id::LanguageChanged: return SetLanguage(HostText(msg.Arg1));
    case Id::HeadlessImport: return RunHeadlessImport(msg);
    case Id::HeadlessQuery: return RunHeadlessQuery(msg);
    case Id::OpenPluginWindow: return OpenWindowForHost(msg);
    default: return;
  }
}

void TQipPlugin::OnLoaded() {
  const std::string path = ModuleFileName(reinterpret_cast<void*>(FDescriptor.ModuleHandle),
                                          reinterpret_cast<const void*>(&AddressInsideModule));
  FModulePath = Utf8ToUtf16OrEmpty(path);
  FDescriptor.ModulePath = FModulePath.c_str();
  FFolder = FolderOf(path);
  if (!FFolder.empty() && FFolder.back() != '/') FFolder += '/';
  FCleaner.reset();
  SetErrorLogPath(FFolder + "Errors.log");
  FDescriptor.SdkVersionMajor = 1;
  FDescriptor.SdkVersionMinor = 4;
  FDescriptor.VersionMajor = 2;
  FDescriptor.VersionMinor = 2;
  FDescriptor.Title = Title.data();
  FDescriptor.Author = AuthorName.data();
}

void TQipPlugin::Start() {
  FRunning = true;
  InitResources();
  LoadSettings();
  ApplyAutoSave();
  if (!FStoresLoaded) {
    LoadStores(FFolder);
    OpenTimeline(FFolder);
  }
  FStoresLoaded = true;
  WatchStoreFolders();
}

void TQipPlugin::WatchStoreFolders() {
  if (!FStoreWatch) {
    FStoreWatch = std::make_unique<QFileSystemWatcher>();
    FStoreWatchDelay = std::make_unique<QTimer>();
    // A save replaces many files one after another: they are read once it is over.
    FStoreWatchDelay->setSingleShot(true);
    FStoreWatchDelay->setInterval(200);
    QObject::connect(FStoreWatch.get(), &QFileSystemWatcher::directoryChanged, [this] {
      WatchStoreFolders();
      FStoreWatchDelay->start();
    });
    QObject::connect(FStoreWatchDelay.get(), &QTimer::timeout, [this] { GuardedCall([this] { ReadOthersSaves(); }); });
  }
  QStringList folders{QString::fromStdString(BaseFolder(FFolder))};
  for (uint8_t protocol = 0; protocol < ProtocolCount; ++protocol)
    folders << QString::fromStdString(ProtocolFolder(FFolder, protocol));
  for (const QString& folder : folders)
    if (!FStoreWatch->directories().contains(folder) && QFileInfo(folder).isDir()) FStoreWatch->addPath(folder);
}

void TQipPlugin::ReadOthersSaves() {
  // A run counts into the tables as it goes: what others saved is read once it is over.
  if (FImporting || (FImportForm != nullptr && FImportForm->IsRunning())) return FStoreWatchDelay->start();
  if (!FStoresLoaded || !ReloadStoresWrittenByOthers(FFolder)) return;
  if (FStatisticsForm != nullptr) FStatisticsForm->ShowCountsAgain();
  if (FInsightsForm != nullptr) FInsightsForm->ShowCountsAgain();
  TellHostCountsChanged();
}

// Quit saves the stores and the settings and releases everything; disable keeps the stores in
// memory but saves the settings too, so that what the user changed since the start survives.
void TQipPlugin::Stop(bool quitting) {
  CloseWindows();
  if (quitting) SaveLoadedStores();
  SaveSettings();
  ReleaseResources(quitting);
  FRunning = false;
}

void TQipPlugin::InitResources() {
  FTranslations.Open(FFolder + "Translations.ini");
  FIcon = QIcon(QString::fromStdString(FFolder + "main.ico"));
  if (FIcon.availableSizes().isEmpty()) FIcon = QIcon();
  FAutoSaveTimer = std::make_unique<QTimer>();
  QObject::connect(FAutoSaveTimer.get(), &QTimer::timeout, [this] { AutoSaveTick(); });
  BuildMenu();
}

void TQipPlugin::ReleaseResources(bool withStores) {
  if (!FRunning) return;
  // Stores released from memory are read again at the next run, or its quit would replace every
  // file by the words counted since.
  if (withStores) {
    // The insights window's workers read the timeline: none may outlive its file.
    QThreadPool::globalInstance()->waitForDone();
    CloseTimeline();
    ReleaseStores();
    FStoresLoaded = false;
  }
  FTranslations.Close();
  FQtTranslations.Remove();
  FIcon = QIcon();
  FAutoSaveTimer.reset();
  FStoreWatch.reset();
  FStoreWatchDelay.reset();
  ReleaseLater(FMenu.release());
  FPatterns.reset();
  FPatternsSwitchedOff.reset();
}

void TQipPlugin::ReleaseLater(QObject* object) {
  if (object == nullptr) return;
  object->deleteLater();
  std::erase_if(FReleased, [](const QPointer<QObject>& released) { return released.isNull(); });
  FReleased.emplace_back(object);
}

// Without a record no language is chosen: every text stays the missing-translation text until
// the host names a language with message 28.
void TQipPlugin::LoadSettings() {
  THostOptionsRecord* record = FService->GetOptionsRecord(FDescriptor.ModuleHandle);
  if (LoadSettingsFromRecord(record, FSettings, FPatterns, [this] { SaveSettings(); }))
    FTranslations.ChooseStartLanguage(HostString(4));
  FQtTranslations.Switch(FTranslations.Language());
}

void TQipPlugin::SaveSettings() {
  if (FRunning) SaveSettingsToRecord(FService->GetOptionsRecord(FDescriptor.ModuleHandle), FSettings, FPatterns.get());
}

// The timer follows the loaded settings from the start, not only after the options window.
void TQipPlugin::ApplyAutoSave() {
  if (!FAutoSaveTimer) return;
  FAutoSaveTimer->setInterval(AutoSavePeriodMilliseconds(FSettings.AutoSaveMinutes));
  if (FSettings.AutoSave) FAutoSaveTimer->start();
  else FAutoSaveTimer->stop();
}

void TQipPlugin::AutoSaveTick() {
  GuardedCall([this] { SaveLoadedStores(); });
}

// Stores that were never read from disk hold only what came since: written, they would replace
// every file of the same account with those few words.
void TQipPlugin::SaveLoadedStores() {
  if (FStoresLoaded) SaveStores(FFolder);
}

// A cleaning failure counts nothing of the text; HandleHostMessage writes it to the log.
void TQipPlugin::CountMessage(const THostMessage& msg) { lexovar::CountMessage(msg, Cleaner(), FSettings, FPatterns.get()); }

void TQipPlugin::ShowOldHostMessage() { FDialogs.ShowError(nullptr, ToQString(Title), ToQString(OldHostText)); }

std::u16string TQipPlugin::Translate(std::u16string_view id) const { return FTranslations.Translate(id); }

std::u16string TQipPlugin::HostString(intptr_t number) const {
  THostMessage msg{HostMessageId::HostText, number, 0, 0, 0, FDescriptor.ModuleHandle};
  FService->SendHostMessage(&msg);
  return HostText(msg.Answer);
}

// An open insights window follows at once; the other windows take the language when opened.
void TQipPlugin::SetLanguage(std::u16string_view name) {
  FTranslations.SetLanguage(name);
  FQtTranslations.Switch(FTranslations.Language());
  if (FInsightsForm != nullptr) FInsightsForm->Retranslate();
}

TTextCleaner& TQipPlugin::Cleaner() {
  if (!FCleaner) FCleaner = std::make_unique<TTextCleaner>(FFolder);
  return *FCleaner;
}

void TQipPlugin::CleanText(std::u16string& text) { Cleaner().CleanText(text, FSettings, FPatterns.get()); }

bool TQipPlugin::IsIgnoredWord(std::u16string_view word) const { return lexovar::IsIgnoredWord(word, FSettings); }

}  // namespace lexovar
