// The host side of the plug-in contract.
#include "host/plugin_host.h"

#include <dlfcn.h>

#include <iostream>
#include <stdexcept>
#include <utility>

#include "platform/files.h"

namespace lexovar::host {

namespace {

constexpr int32_t NoInterface = static_cast<int32_t>(0x80004002u);

using FactoryFunction = void (*)(IHostedPlugin**, IQIPPluginService*);

intptr_t Address(const void* pointer) { return reinterpret_cast<intptr_t>(pointer); }

}  // namespace

// FOptions is built from FPaths after FPaths has been moved into place; this works only because
// FPaths is declared before FOptions and so is initialized first.
PluginHost::PluginHost(ProfilePaths paths, HostLanguage language)
    : FPaths(std::move(paths)), FLanguage(language), FOptions(FPaths.OptionsFile()) {}

// A destructor must not throw, so a failed save of the options record is only printed; Unload
// still runs and unmaps because Shutdown cleared FPlugin before saving.
PluginHost::~PluginHost() {
  try {
    Shutdown();
  } catch (const std::exception& error) {
    std::cerr << "lexovar-host: " << error.what() << "\n";
  }
  Unload();
}

// The options record is read before the library is mapped, so it is ready when the plug-in asks
// for it. If a later step throws, FLibrary stays set and FPlugin stays null, so Unload can still
// unmap it.
std::vector<std::string> PluginHost::Start() {
  const std::string file = FPaths.PluginFile();
  if (!FileExists(file)) throw std::runtime_error(file + " does not exist");
  auto problems = FOptions.Load();
  FLibrary = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (FLibrary == nullptr) throw std::runtime_error(std::string("cannot load ") + dlerror());
  auto factory = reinterpret_cast<FactoryFunction>(dlsym(FLibrary, "CreateInfiumPLUGIN"));
  if (factory == nullptr) throw std::runtime_error(file + " has no CreateInfiumPLUGIN");
  factory(&FPlugin, this);
  if (FPlugin == nullptr) throw std::runtime_error(file + " did not create its plug-in object");
  // The dlopen handle, as an integer, becomes the module handle; GetOptionsRecord gives the record
  // only to a caller that passes this same value back.
  FPlugin->GetDescriptor()->ModuleHandle = Address(FLibrary);
  Send(HostMessageId::Loaded);
  Send(HostMessageId::Run);
  return problems;
}

void PluginHost::OfferButtons() {
  Send(HostMessageId::ChatButtonsAllowed);
  Send(HostMessageId::ConferenceButtonsAllowed);
}

void PluginHost::SendMessage(const Conversation& conversation, const std::u16string& text) {
  if (conversation.conference) {
    // The room goes in Arg1 and the text in Arg3; both point at strings that live only for the
    // duration of the call.
    Send(HostMessageId::ConferenceMessageSent, Address(conversation.room.c_str()), 0, Address(text.c_str()));
    return;
  }
  // Zero-initialized, so any field left unset is null; the pointers stay valid only while Send
  // runs.
  TChatMessageInfo info{};
  info.ProtoName = conversation.protocol.c_str();
  info.AccountId = conversation.contactId.c_str();
  info.AccountName = conversation.contactName.c_str();
  info.MessageText = text.c_str();
  Send(HostMessageId::ChatMessageSent, Address(&info));
}

void PluginHost::ClickButton(const Conversation& conversation) {
  if (conversation.conference) {
    Send(HostMessageId::ConferenceButtonClicked, 0, Address(conversation.room.c_str()));
    return;
  }
  Send(HostMessageId::ChatButtonClicked, 0, Address(conversation.contactId.c_str()),
       Address(conversation.protocol.c_str()), conversation.accountToken);
}

void PluginHost::ShowOptions() { Send(HostMessageId::Options); }

void PluginHost::HidePluginWindows(bool hide) { Send(HostMessageId::HideWindows, hide ? 1 : 0); }

void PluginHost::SetLanguage(HostLanguage language) {
  FLanguage = language;
  // The name is copied into a local string so that the pointer handed over stays valid until Send
  // returns.
  const std::u16string name = std::u16string(LanguageName(language));
  Send(HostMessageId::LanguageChanged, Address(name.c_str()));
}

intptr_t PluginHost::HeadlessImport(int source, std::u16string_view path, std::u16string_view chosenUser, bool countAgain,
                                    TImportProgress* progress) {
  const std::u16string pathText(path);
  const std::u16string chosenText(chosenUser);
  // An empty chosen user is passed as null rather than as an empty string, and countAgain is
  // passed as 1 or 0.
  TImportRequest request{pathText.c_str(), chosenText.empty() ? nullptr : chosenText.c_str(), countAgain ? 1 : 0};
  // The ImportRequestGiven flag is ORed into the source, Arg2 points at the request, and Arg3
  // points at the caller's progress record.
  return Send(HostMessageId::HeadlessImport, source | HostMessageId::ImportRequestGiven, Address(&request), Address(progress))
      .Answer;
}

bool PluginHost::Query(intptr_t kind, const std::vector<std::u16string>& arguments, const QueryListener& onLine,
                       const QueryListener& onError) {
  std::vector<const char16_t*> texts;
  for (const auto& argument : arguments) texts.push_back(argument.c_str());
  // The callbacks are captureless lambdas, so they convert to plain function pointers; they reach
  // the two std::function listeners through the void* context.
  struct Listeners {
    const QueryListener& line;
    const QueryListener& error;
  } listeners{onLine, onError};
  THeadlessQuery query{texts.data(), static_cast<int32_t>(texts.size()),
                       TQueryOutput{&listeners,
                                    [](void* context, const char16_t* line) { static_cast<Listeners*>(context)->line(line); },
                                    [](void* context, const char16_t* text) { static_cast<Listeners*>(context)->error(text); }}};
  // Only an answer of exactly 1 counts; with no plug-in loaded the answer stays 0, so the result
  // is false.
  return Send(HostMessageId::HeadlessQuery, kind, Address(&query)).Answer == 1;
}

intptr_t PluginHost::OpenPluginWindow(intptr_t kind, std::u16string_view subject) {
  const std::u16string text(subject);
  return Send(HostMessageId::OpenPluginWindow, kind, Address(text.c_str())).Answer;
}

void PluginHost::Shutdown() {
  // Does nothing once the plug-in is gone, so Quit followed by the destructor sends Quit only
  // once.
  if (FPlugin == nullptr) return;
  Send(HostMessageId::Quit);
  // FPlugin is cleared before Release, so any later Send skips the plug-in. The save comes last,
  // so if it throws, the plug-in has already been released.
  std::exchange(FPlugin, nullptr)->Release();
  FOptions.Save();
}

void PluginHost::Unload() {
  // Never unmaps while a plug-in object is still held, and does nothing if no library was loaded.
  if (FPlugin != nullptr || FLibrary == nullptr) return;
  dlclose(std::exchange(FLibrary, nullptr));
}

THostMessage PluginHost::Send(intptr_t id, intptr_t arg1, intptr_t arg2, intptr_t arg3, intptr_t answer) {
  THostMessage message{id, arg1, arg2, arg3, answer, 0};
  // With no plug-in, the message comes back unchanged, and its Answer is the preset value (0 by
  // default).
  if (FPlugin != nullptr) FPlugin->HandleHostMessage(&message);
  return message;
}

int32_t PluginHost::QueryInterface(const void*, void** obj) {
  if (obj != nullptr) *obj = nullptr;
  return NoInterface;
}

// The service lives as long as the host; the count only shows whether the plug-in let it go.
int32_t PluginHost::AddRef() { return ++FReferences; }
int32_t PluginHost::Release() { return --FReferences; }

THostOptionsRecord* PluginHost::GetOptionsRecord(intptr_t moduleHandle) {
  // The FLibrary check stops a handle of 0 from matching when nothing is loaded, since
  // Address(nullptr) is 0.
  return moduleHandle == Address(FLibrary) && FLibrary != nullptr ? &FOptions.Record() : nullptr;
}

void PluginHost::SendHostMessage(THostMessage* msg) {
  if (msg == nullptr) return;
  switch (msg->Id) {
    case HostMessageId::HostText:
      msg->Answer = Address(HostTextByNumber(FLanguage, msg->Arg1));
      return;
    case HostMessageId::FindContact:
      AnswerContact(*msg);
      return;
    case HostMessageId::AddChatButton:
    case HostMessageId::AddConferenceButton:
      // A zero Arg1 is ignored; the message id tells a conference button apart from a chat button.
      if (FButtonListener && msg->Arg1 != 0) {
        FButtonListener(*reinterpret_cast<const TAddBtnInfo*>(msg->Arg1), msg->Id == HostMessageId::AddConferenceButton);
      }
      return;
    case HostMessageId::CountsChanged:
      if (FCountsChangedListener) FCountsChangedListener();
      return;
    default:
      return;
  }
}

void PluginHost::AnswerContact(THostMessage& msg) {
  // Arg1 is the account token and Arg2 the contact id; an Answer of 0 means not found.
  msg.Answer = 0;
  const auto* id = reinterpret_cast<const char16_t*>(msg.Arg2);
  if (id == nullptr) return;
  const Contact* contact = FAccounts == nullptr ? nullptr : FAccounts->FindContact(msg.Arg1, id);
  if (contact != nullptr) {
    FContactAnswer = TContactRecord{nullptr, contact->name.c_str()};
  } else if (auto name = FContactNameFinder ? FContactNameFinder(msg.Arg1, id) : std::nullopt) {
    // The finder's name is kept in a member so that the pointer in the answer outlives this call;
    // the next look-up overwrites it.
    FFoundName = std::move(*name);
    FContactAnswer = TContactRecord{nullptr, FFoundName.c_str()};
  } else {
    return;
  }
  // Arg3 points at member storage, so the plug-in can read it after the call returns, until the
  // next look-up rewrites it.
  msg.Arg3 = Address(&FContactAnswer);
  msg.Answer = 1;
}

}  // namespace lexovar::host
