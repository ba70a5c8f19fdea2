// A host for end-to-end tests.
#include "tests/support/host_harness.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>

#include "platform/text_file.h"
#include "platform/utf.h"
#include "platform/wide_string.h"

namespace lexovar::test {

namespace {

// Each file found in the build folder is copied; a missing one is skipped, and only the library is
// required later.
const char* const PluginFiles[] = {"LexovarII.so", "ysv.so", "Translations.ini", "main.ico"};

// Host messages carry pointers as intptr_t, so these helpers convert both ways.
intptr_t Address(const void* pointer) { return reinterpret_cast<intptr_t>(pointer); }

std::u16string TextAt(intptr_t address) {
  // A zero address stands for no text and gives an empty string.
  return address == 0 ? std::u16string() : std::u16string(reinterpret_cast<const char16_t*>(address));
}

}  // namespace

THarnessService::THarnessService()
    : HostTexts{{4, u"English"}, {11, u"OK"}, {14, u"Cancel"}, {42, u"Options"}} {}

THarnessService::~THarnessService() {
  // The record's three wide strings are set through ReplaceWideString and freed with the service.
  for (WideString text : {FRecord.PatternsText, FRecord.SettingsText, FRecord.SettingsVersion}) SysFreeString(text);
}

// No interface is offered: the out pointer is cleared and -1 returned for every request.
int32_t THarnessService::QueryInterface(const void*, void** obj) {
  *obj = nullptr;
  return -1;
}

// The count is only tracked, not tied to the service's lifetime; tests read it through References.
int32_t THarnessService::AddRef() { return ++FReferences; }

int32_t THarnessService::Release() { return --FReferences; }

// A test clears HasOptionsRecord to present a host with no record.
THostOptionsRecord* THarnessService::GetOptionsRecord(intptr_t) { return HasOptionsRecord ? &FRecord : nullptr; }

void THarnessService::SendHostMessage(THostMessage* msg) {
  // The copy is taken before the switch, so Sent keeps the message as the plug-in sent it, before
  // Answer or Arg3 are filled in.
  TSentMessage sent{*msg, {}, 0};
  switch (msg->Id) {
    case HostMessageId::HostText: {
      const auto text = HostTexts.find(msg->Arg1);
      // The answer is the address of the map's own string, valid while that entry is unchanged; an
      // unknown number answers 0.
      msg->Answer = text == HostTexts.end() ? 0 : Address(text->second.c_str());
      break;
    }
    case HostMessageId::FindContact: {
      // Arg2 points to the identifier as a zero-terminated UTF-16 text.
      const auto contact = Contacts.find(TextAt(msg->Arg2));
      if (contact == Contacts.end()) break;
      // The single FContact is reused, so the pointer given back in Arg3 changes with the next
      // lookup. An unknown identifier leaves Answer as the plug-in set it.
      FContact.Name = contact->second.c_str();
      msg->Arg3 = Address(&FContact);
      msg->Answer = 1;
      break;
    }
    case HostMessageId::AddChatButton:
    case HostMessageId::AddConferenceButton: {
      // Arg1 points to the plug-in's button description; its hint is copied into the record so
      // tests can read it after the call.
      const auto* button = reinterpret_cast<const TAddBtnInfo*>(msg->Arg1);
      sent.Hint = button->Hint;
      sent.Icon = button->Icon;
      break;
    }
    default: break;
  }
  Sent.push_back(sent);
}

void THarnessService::UseSettings(std::u16string_view settingsText, std::u16string_view patternsText) {
  // Fills the record as stored settings of version "2.2.0"; an empty patterns text is still
  // written.
  FRecord.Initialized = 1;
  ReplaceWideString(&FRecord.SettingsVersion, u"2.2.0");
  ReplaceWideString(&FRecord.SettingsText, settingsText);
  ReplaceWideString(&FRecord.PatternsText, patternsText);
}

// Prefixes the little-endian byte order mark, so "ab" becomes FF FE 61 00 62 00.
std::string Utf16LeFileBytes(std::u16string_view lines) { return "\xFF\xFE" + test::Utf16Le(lines); }

std::vector<intptr_t> THarnessService::SentIds() const {
  std::vector<intptr_t> ids;
  for (const TSentMessage& sent : Sent) ids.push_back(sent.Message.Id);
  return ids;
}

THostHarness::THostHarness() {
  std::filesystem::create_directories(PluginFolder());
  for (const char* name : PluginFiles) {
    // The build folder is joined by plain concatenation, so LEXOVAR_PLUGIN_BUILD_DIR must end in a
    // separator.
    const std::filesystem::path built = std::string(LEXOVAR_PLUGIN_BUILD_DIR) + name;
    if (std::filesystem::exists(built)) std::filesystem::copy_file(built, PluginFolder() + name);
  }
  // RTLD_NOW resolves every symbol at load, so a missing one fails here with dlerror's text rather
  // than at a later call.
  FLibrary = dlopen((PluginFolder() + "LexovarII.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (FLibrary == nullptr) throw std::runtime_error(std::string("Cannot load the plug-in: ") + dlerror());
  // The symbol is cast to the declared type of CreateInfiumPLUGIN, so the call below checks its
  // arguments.
  auto* create = reinterpret_cast<decltype(&CreateInfiumPLUGIN)>(dlsym(FLibrary, "CreateInfiumPLUGIN"));
  if (create == nullptr) throw std::runtime_error("The plug-in does not export CreateInfiumPLUGIN");
  // The plug-in receives the address of FService, a member that lives as long as the harness.
  create(&FPlugin, &FService);
  if (FPlugin == nullptr) throw std::runtime_error("CreateInfiumPLUGIN gave no plug-in");
  // The module handle given to the plug-in is the dlopen handle.
  FPlugin->GetDescriptor()->ModuleHandle = ModuleHandle();
}

THostHarness::~THostHarness() {
  // Releases until the count reaches zero, so extra references are dropped too; Release clears
  // FPlugin at zero, which ends the loop.
  while (FPlugin != nullptr && Release() > 0) {
  }
  // The library is closed only after the plug-in is gone, since the plug-in's code lives in it.
  if (FLibrary != nullptr) dlclose(FLibrary);
}

std::string THostHarness::PluginFolder() const { return ProfileFolder() + "Plugins/LexovarII/"; }

THostMessage THostHarness::Send(intptr_t id, intptr_t arg1, intptr_t arg2, intptr_t arg3, intptr_t answer) {
  // Answer is preset, so a handler that leaves it alone returns the caller's default; the last
  // field starts at 0.
  THostMessage msg{id, arg1, arg2, arg3, answer, 0};
  FPlugin->HandleHostMessage(&msg);
  return msg;
}

void THostHarness::Start() {
  Send(HostMessageId::Loaded);
  Send(HostMessageId::Run);
}

void THostHarness::ChatMessage(std::u16string_view protocol, std::u16string_view accountId,
                               std::u16string_view accountName, std::u16string_view text) {
  // The views are copied into owned strings, so the zero-terminated pointers stay valid for the
  // whole Send.
  const std::u16string texts[] = {std::u16string(protocol), std::u16string(accountId), std::u16string(accountName),
                                  std::u16string(text)};
  TChatMessageInfo info{};
  info.ProtoName = texts[0].c_str();
  info.AccountId = texts[1].c_str();
  info.AccountName = texts[2].c_str();
  info.MessageText = texts[3].c_str();
  Send(HostMessageId::ChatMessageSent, Address(&info));
}

void THostHarness::ConferenceMessage(std::u16string_view room, std::u16string_view text) {
  const std::u16string roomText(room), messageText(text);
  // The room goes in Arg1 and the text in Arg3, with Arg2 left 0.
  Send(HostMessageId::ConferenceMessageSent, Address(roomText.c_str()), 0, Address(messageText.c_str()));
}

void THostHarness::ChatButtonClick(std::u16string_view protocol, std::u16string_view accountId, intptr_t token) {
  const std::u16string protocolText(protocol), idText(accountId);
  // Arg2 carries the account identifier, Arg3 the protocol and Answer the token.
  Send(HostMessageId::ChatButtonClicked, 0, Address(idText.c_str()), Address(protocolText.c_str()), token);
}

void THostHarness::ConferenceButtonClick(std::u16string_view room) {
  const std::u16string roomText(room);
  Send(HostMessageId::ConferenceButtonClicked, 0, Address(roomText.c_str()));
}

THostHarness::TImportReport THostHarness::HeadlessImport(intptr_t source, const std::string& folder, bool countAgain) {
  TImportReport report;
  // The callback finds the report through the context pointer and appends each line; the middle
  // field stays null.
  const TImportProgress progress{&report, nullptr, [](void* context, const char16_t* line) {
                                   static_cast<TImportReport*>(context)->Lines.emplace_back(line);
                                 }};
  const std::u16string path = Utf8ToUtf16OrEmpty(folder);
  const TImportRequest request{path.c_str(), nullptr, 1};
  // With countAgain, the source carries the ImportRequestGiven flag, and Arg2 points to a
  // TImportRequest with last field 1 instead of to the bare path.
  const THostMessage answered =
      countAgain ? Send(HostMessageId::HeadlessImport, source | HostMessageId::ImportRequestGiven, Address(&request), Address(&progress))
                 : Send(HostMessageId::HeadlessImport, source, Address(path.c_str()), Address(&progress));
  // Answer 1 is a full finish and 3 a finish with damaged files read in part; any other answer is
  // unfinished.
  report.Finished = answered.Answer == 1 || answered.Answer == 3;
  report.ReadInPart = answered.Answer == 3;
  return report;
}

THostHarness::TQueryReply THostHarness::Query(intptr_t kind, const std::vector<std::u16string>& arguments) {
  TQueryReply reply;
  std::vector<const char16_t*> texts;
  // The pointers borrow from `arguments`, which outlives the Send below.
  for (const auto& argument : arguments) texts.push_back(argument.c_str());
  const THeadlessQuery query{
      texts.data(), static_cast<int32_t>(texts.size()),
      TQueryOutput{&reply,
                   [](void* context, const char16_t* line) { static_cast<TQueryReply*>(context)->Lines.emplace_back(line); },
                   [](void* context, const char16_t* text) { static_cast<TQueryReply*>(context)->Errors.emplace_back(text); }}};
  // Only Answer 1 counts as answered; lines and errors arrive through the two callbacks, with the
  // reply as context.
  reply.Answered = Send(HostMessageId::HeadlessQuery, kind, Address(&query)).Answer == 1;
  return reply;
}

void THostHarness::Quit() { Send(HostMessageId::Quit); }

int32_t THostHarness::Release() {
  const int32_t left = FPlugin->Release();
  // At zero the pointer is cleared, so Plugin() gives null and the destructor stops releasing.
  if (left == 0) FPlugin = nullptr;
  return left;
}

void THostHarness::WriteSmileyDefinitions(const std::string& bytes) {
  WriteBytes(ProfileFolder() + "Smilies/QIP Infium smilies/_define.ini", bytes);
}

std::string THostHarness::StoreFile(const std::string& protocol, const std::string& accountKey) const {
  const std::string path = PluginFolder() + "base/" + protocol + "/" + accountKey + ".dat";
  // A missing file reads as empty bytes.
  return std::filesystem::exists(path) ? ReadBytes(path) : std::string();
}

std::vector<std::u16string> THostHarness::StoreLines(const std::string& protocol, const std::string& accountKey) const {
  return SplitLines(DecodeText(StoreFile(protocol, accountKey)));
}

bool THostHarness::StoreFileExists(const std::string& protocol, const std::string& accountKey) const {
  return std::filesystem::exists(PluginFolder() + "base/" + protocol + "/" + accountKey + ".dat");
}

std::vector<std::string> THostHarness::ErrorLogMessages() const {
  const std::string path = PluginFolder() + "Errors.log";
  std::vector<std::string> messages;
  if (!std::filesystem::exists(path)) return messages;
  const std::string log = ReadBytes(path);
  // Lines end in CR LF. A last line without one runs to the end of the log, and start then passes
  // the size, ending the loop.
  for (size_t start = 0; start < log.size();) {
    size_t end = log.find("\r\n", start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    const size_t separator = line.find(": ");
    // Drops everything up to the first ": ", so "12:00:01: Cannot read" gives "Cannot read"; a
    // line without ": " is kept whole.
    messages.push_back(separator == std::string::npos ? line : line.substr(separator + 2));
    start = end + 2;
  }
  return messages;
}

}  // namespace lexovar::test
