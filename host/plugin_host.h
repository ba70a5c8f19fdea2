// The host side of the plug-in contract: loads PROFILE/Plugins/LexovarII/LexovarII.so, hands it
// the host service (options record, host texts, contact look-ups, buttons) and sends it the
// host's messages. Speaks only plugin/host_api.h.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/accounts.h"
#include "host/host_texts.h"
#include "platform/options_record_file.h"
#include "platform/profile_paths.h"
#include "plugin/host_api.h"

namespace lexovar::host {

// Where a message is sent. The plug-in keeps a chat's words under the chat's contact: message 17
// carries the contact's id and name, and a button click (24) names the contact too, so that the
// plug-in's look-up (38) finds the account that the counting filled.
struct Conversation {
  bool conference = false;
  std::u16string protocol;     // chat: the protocol's display name
  std::u16string contactId;    // chat
  std::u16string contactName;  // chat
  std::u16string room;         // conference
  intptr_t accountToken = 0;   // chat: the host account the contact belongs to
};

class PluginHost final : public IQIPPluginService {
 public:
  using ButtonListener = std::function<void(const TAddBtnInfo& button, bool conference)>;
  using QueryListener = std::function<void(std::u16string_view text)>;

  explicit PluginHost(ProfilePaths paths, HostLanguage language = HostLanguage::English);
  ~PluginHost();  // shuts the plug-in down and unloads it if that was not done
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  // Reads the options record, loads the plug-in, sets its module handle, sends 1 and 2.
  // Throws std::runtime_error saying why the plug-in could not be loaded. The result describes
  // damaged lines of the options record that were skipped.
  std::vector<std::string> Start();
  bool IsRunning() const { return FPlugin != nullptr; }
  // Sends 22 and 40: the plug-in may add its buttons, which reach the listener.
  void OfferButtons();
  void SendMessage(const Conversation& conversation, const std::u16string& text);  // 17 or 44
  void ClickButton(const Conversation& conversation);                             // 24 or 42
  void ShowOptions();                                                             // 6
  void HidePluginWindows(bool hide);                                              // 27
  void SetLanguage(HostLanguage language);                                        // 28 when running
  HostLanguage Language() const { return FLanguage; }
  // Message 900 with a request: an import without a window. The plug-in's answer: 1 finished,
  // 2 the user must be chosen among the senders it logged, 0 otherwise.
  intptr_t HeadlessImport(int source, std::u16string_view path, std::u16string_view chosenUser, bool countAgain,
                          TImportProgress* progress);
  // Message 901: asks the plug-in about its counts. Each answer line reaches `onLine`; true when
  // the plug-in answered, else the reason has reached `onError`.
  bool Query(intptr_t kind, const std::vector<std::u16string>& arguments, const QueryListener& onLine,
             const QueryListener& onError);
  // Message 902: the plug-in opens its own window of `kind` (PluginWindowKind) on an account or,
  // for an import, a file or folder. The plug-in's answer: 1 opened, 2 not a kind it imports,
  // 3 an import still runs, 0 otherwise.
  intptr_t OpenPluginWindow(intptr_t kind, std::u16string_view subject);
  // Sends 3, releases the plug-in and saves the options record (throws std::runtime_error when
  // that fails, after the rest is done). The library stays mapped until Unload.
  void Shutdown();
  // Unmaps the library; call it once the plug-in's deferred work has run.
  void Unload();

  void SetAccounts(const AccountList* accounts) { FAccounts = accounts; }
  // Names the contacts of accounts that the account list does not hold (the Jabber rosters);
  // asked when the list has no such contact.
  using ContactNameFinder = std::function<std::optional<std::u16string>(intptr_t token, std::u16string_view id)>;
  void SetContactNameFinder(ContactNameFinder finder) { FContactNameFinder = std::move(finder); }
  void SetButtonListener(ButtonListener listener) { FButtonListener = std::move(listener); }
  // Hears the plug-in say that its counts changed other than through the host's messages (903).
  void SetCountsChangedListener(std::function<void()> listener) { FCountsChangedListener = std::move(listener); }

  // IQIPPluginService
  int32_t QueryInterface(const void* iid, void** obj) override;
  int32_t AddRef() override;
  int32_t Release() override;
  THostOptionsRecord* GetOptionsRecord(intptr_t moduleHandle) override;
  void SendHostMessage(THostMessage* msg) override;

 private:
  THostMessage Send(intptr_t id, intptr_t arg1 = 0, intptr_t arg2 = 0, intptr_t arg3 = 0, intptr_t answer = 0);
  void AnswerContact(THostMessage& msg);

  ProfilePaths FPaths;
  HostLanguage FLanguage;
  OptionsRecordFile FOptions;
  void* FLibrary = nullptr;
  IHostedPlugin* FPlugin = nullptr;
  int32_t FReferences = 0;
  const AccountList* FAccounts = nullptr;
  ButtonListener FButtonListener;
  ContactNameFinder FContactNameFinder;
  std::function<void()> FCountsChangedListener;
  std::u16string FFoundName;        // a name that the finder gave, for the answer to point at
  TContactRecord FContactAnswer{};  // what the last answer to 38 points at
};

}  // namespace lexovar::host
