// The core entry of the messenger plug-ins.
#include "plugin/live/live_counting.h"

#include <atomic>
#include <cstdlib>

#include "platform/files.h"
#include "platform/options_record_file.h"
#include "platform/profile_paths.h"
#include "plugin/common/error_log.h"
#include "plugin/engine/message_intake.h"
#include "plugin/engine/text_cleaner.h"
#include "plugin/guarded_call.h"
#include "plugin/settings/autosave_period.h"
#include "plugin/settings/settings_record.h"
#include "plugin/store/protocols.h"
#include "plugin/store/store_files.h"
#include "plugin/store/word_store.h"
#include "plugin/timeline/calendar.h"
#include "plugin/timeline/timeline_file.h"

namespace lexovar {

namespace {

// Set by the constructor and cleared by the destructor or by a failed construction. exchange tests
// and claims in one step, so two threads constructing at once cannot both pass.
std::atomic<bool> CountingExists = false;

// The settings as the plug-in reads them from the profile's options record: a missing record
// gives the defaults, damaged lines are logged and skipped. The record stays the host's: a first
// set-up or an upgrade is not written back from here.
void ReadSettings(const ProfilePaths& paths, TSettings& settings, std::unique_ptr<TPatternList>& patterns) {
  OptionsRecordFile record(paths.OptionsFile());
  // Each damaged line is logged on its own, and the settings are still read from the other lines.
  for (const std::string& damaged : record.Load())
    ReportErrorQuietly(std::string_view("The options record has a damaged line, read without it: " + damaged));
  LoadSettingsFromRecord(&record.Record(), settings, patterns, [] {});
}

}  // namespace

struct TLiveCounting::TState {
  // Cleaner is built from Folder, so Folder must stay declared before it: members are initialised
  // in the order they are declared.
  explicit TState(const std::string& profileFolder) : Folder(ProfilePaths(profileFolder).PluginFolder()), Cleaner(Folder) {}

  std::string Folder;
  TSettings Settings;
  std::unique_ptr<TPatternList> Patterns;
  TTextCleaner Cleaner;
};

TLiveCounting::TLiveCounting(const std::string& profileFolder) {
  // A second object throws here before touching anything, so the flag stays as the running object
  // set it.
  if (CountingExists.exchange(true)) throw EPluginError("Only one live counting at a time in a process: the stores are the process's");
  try {
    const ProfilePaths paths(profileFolder);
    // The folder is made before the error log is pointed into it, and the log is set up before
    // anything else can fail and need it.
    if (!CreateDirectories(paths.PluginFolder()))
      throw EPluginError("The profile " + profileFolder + " cannot be used: its folder " + paths.PluginFolder() +
                         " cannot be made");
    SetErrorLogPath(paths.PluginFolder() + "Errors.log");
    FState = std::make_unique<TState>(profileFolder);
    // Settings are read before the stores, and the stores are loaded before the timeline is
    // opened.
    ReadSettings(paths, FState->Settings, FState->Patterns);
    LoadStores(FState->Folder);
    OpenTimeline(FState->Folder);
  } catch (...) {
    // Any failure, of any type, gives the claim back before rethrowing, so a later attempt can
    // still succeed.
    CountingExists = false;
    throw;
  }
}

TLiveCounting::~TLiveCounting() {
  // Both the save and the release run under GuardedCall, so the destructor does not throw; the
  // flag is cleared only after the stores are released.
  Save();
  GuardedCall([] {
    CloseTimeline();
    ReleaseStores();
  });
  CountingExists = false;
}

bool TLiveCounting::Count(const TSentMessage& message) {
  size_t counted = 0;
  // A failure inside is absorbed by GuardedCall and leaves `counted` at 0, so Count then returns
  // false.
  GuardedCall([&] {
    const TSentText sent{.Conference = message.Conference,
                         .ProtoName = message.Protocol,
                         .AccountId = message.AccountId,
                         .AccountName = message.AccountName,
                         .Sent = WallClockOfUnixTime(message.UnixTime),
                         .Text = message.Text};
    counted = CountSentText(sent, FState->Cleaner, FState->Settings, FState->Patterns.get());
  });
  return counted > 0;
}

void TLiveCounting::Save() {
  GuardedCall([this] { SaveStores(FState->Folder); });
}

void TLiveCounting::ReadOthersSaves() {
  GuardedCall([this] { ReloadStoresWrittenByOthers(FState->Folder); });
}

int TLiveCounting::AutoSaveSeconds() const {
  if (!FState->Settings.AutoSave) return 0;
  // Integer division: the period in milliseconds is cut to whole seconds.
  return AutoSavePeriodMilliseconds(FState->Settings.AutoSaveMinutes) / 1000;
}

std::string TLiveCounting::DefaultProfileFolder() {
  try {
    // getenv returns null for an unset variable. Any std::exception from the lookup is rethrown as
    // EPluginError, the type this class's callers expect.
    return lexovar::DefaultProfileFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  } catch (const std::exception& error) {
    throw EPluginError(error.what());
  }
}

std::u16string TLiveCounting::AccountName(const TSentMessage& message) {
  // A conference is keyed by its room name under the conference protocol, and a chat by the
  // message's protocol and ChatAccountKey of its id and name. Both keys are stripped of file-name
  // characters, as store keys are.
  if (message.Conference) return ProtocolName(ConferenceProtocol) + u"/" + StripFileNameChars(message.AccountName);
  return message.Protocol + u"/" + StripFileNameChars(ChatAccountKey(message.AccountId, message.AccountName));
}

const std::string& TLiveCounting::PluginFolder() const { return FState->Folder; }
const TSettings& TLiveCounting::Settings() const { return FState->Settings; }
const TPatternList* TLiveCounting::Patterns() const { return FState->Patterns.get(); }

}  // namespace lexovar
