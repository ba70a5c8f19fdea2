// A host for end-to-end tests: it lays out a temporary profile with copies of the built plug-in
// files, loads the copy with dlopen and talks to it through plugin/host_api.h only, as a real
// host does. Each harness loads its own copy, so plug-ins of two harnesses share no state.
//
//   THostHarness host;                       // profile ready, plug-in created, no message sent
//   host.Service().HostTexts[4] = u"Russian";
//   host.Start();                            // messages 1 and 2
//   host.ChatMessage(u"ICQ", u"12345", u"Nick", u"Hello world");
//   host.Quit();                             // message 3
//   EXPECT_EQ(host.StoreLines("ICQ", "12345 - Nick"), ...);
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/host_api.h"
#include "tests/support/test_support.h"

namespace lexovar::test {

// The host's side of the contract in memory: the plug-in's options record, the texts that
// message 29 answers, the contacts that message 38 knows, and every message the plug-in sent.
class THarnessService final : public IQIPPluginService {
 public:
  // A copy of one message that the plug-in sent; for 23 and 41 also the button's hint and icon.
  struct TSentMessage {
    THostMessage Message;
    std::u16string Hint;
    intptr_t Icon = 0;
  };

  THarnessService();
  ~THarnessService();
  THarnessService(const THarnessService&) = delete;
  THarnessService& operator=(const THarnessService&) = delete;

  int32_t QueryInterface(const void* iid, void** obj) override;
  int32_t AddRef() override;
  int32_t Release() override;
  // The record, or null while HasOptionsRecord is false.
  THostOptionsRecord* GetOptionsRecord(intptr_t moduleHandle) override;
  void SendHostMessage(THostMessage* msg) override;

  // Message 29's answers by text number (4 language, 11 OK, 14 Cancel, 42 options); a number
  // without a text is answered with 0. Set to English texts at first.
  std::map<intptr_t, std::u16string> HostTexts;
  // Message 38: identifier -> the contact's name; a known identifier is answered with 1.
  std::map<std::u16string, std::u16string> Contacts;
  bool HasOptionsRecord = true;
  std::vector<TSentMessage> Sent;

  THostOptionsRecord& Record() { return FRecord; }
  // A record that this version of the plug-in left: initialised, version "2.2.0", the settings
  // text and the patterns text.
  void UseSettings(std::u16string_view settingsText, std::u16string_view patternsText = {});
  // The references the plug-in holds.
  int32_t References() const { return FReferences; }
  // The ids of Sent, in order.
  std::vector<intptr_t> SentIds() const;

 private:
  THostOptionsRecord FRecord{};
  TContactRecord FContact{};
  int32_t FReferences = 0;
};

// The bytes of a store file as the plug-in writes it: FF FE and the UTF-16LE units of `lines`.
std::string Utf16LeFileBytes(std::u16string_view lines);

class THostHarness {
 public:
  THostHarness();
  // Releases the plug-in if it is still held and unloads the copy.
  ~THostHarness();
  THostHarness(const THostHarness&) = delete;
  THostHarness& operator=(const THostHarness&) = delete;

  const std::string& ProfileFolder() const { return FProfile.Path(); }
  // PROFILE/Plugins/LexovarII/
  std::string PluginFolder() const;
  THarnessService& Service() { return FService; }
  // Null after Release.
  IHostedPlugin* Plugin() const { return FPlugin; }
  intptr_t ModuleHandle() const { return reinterpret_cast<intptr_t>(FLibrary); }

  // Sends one message and gives back the record as the plug-in left it.
  THostMessage Send(intptr_t id, intptr_t arg1 = 0, intptr_t arg2 = 0, intptr_t arg3 = 0, intptr_t answer = 0);
  // Messages 1 and 2.
  void Start();
  // Message 17 with a TChatMessageInfo, and message 44.
  void ChatMessage(std::u16string_view protocol, std::u16string_view accountId, std::u16string_view accountName,
                   std::u16string_view text);
  void ConferenceMessage(std::u16string_view room, std::u16string_view text);
  // Messages 24 and 42, the button clicks; `token` is the Answer that message 38 gets back.
  void ChatButtonClick(std::u16string_view protocol, std::u16string_view accountId, intptr_t token = 7);
  void ConferenceButtonClick(std::u16string_view room);
  // Message 900: the import of `folder` without a window (source 0 history files, 1 text
  // histories); whether it finished and the log lines it reported.
  struct TImportReport {
    bool Finished = false;
    bool ReadInPart = false;  // finished with damaged files read up to the damage
    std::vector<std::u16string> Lines;
  };
  TImportReport HeadlessImport(intptr_t source, const std::string& folder, bool countAgain = false);
  // Message 901: a query of `kind`; whether it was answered, its lines and its errors.
  struct TQueryReply {
    bool Answered = false;
    std::vector<std::u16string> Lines;
    std::vector<std::u16string> Errors;
  };
  TQueryReply Query(intptr_t kind, const std::vector<std::u16string>& arguments);
  // Message 3.
  void Quit();
  // Drops the host's reference to the plug-in; the count left.
  int32_t Release();

  // PROFILE/Smilies/QIP Infium smilies/_define.ini
  void WriteSmileyDefinitions(const std::string& bytes);
  // The bytes of a store file (empty when there is none) and its lines after the FF FE mark.
  std::string StoreFile(const std::string& protocol, const std::string& accountKey) const;
  std::vector<std::u16string> StoreLines(const std::string& protocol, const std::string& accountKey) const;
  bool StoreFileExists(const std::string& protocol, const std::string& accountKey) const;
  // The messages of Errors.log, one per line, without their time stamps.
  std::vector<std::string> ErrorLogMessages() const;

 private:
  TemporaryFolder FProfile;
  THarnessService FService;
  void* FLibrary = nullptr;
  IHostedPlugin* FPlugin = nullptr;
};

}  // namespace lexovar::test
