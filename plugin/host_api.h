// The binary contract between a host messenger and the Lexovar II plug-in.
// Hosts, tests and the plug-in use only this header. Every field that holds an address or a
// handle is pointer-wide, so a 32-bit build has the original 32-bit layout and offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__GNUC__)
#define LEXOVAR_EXPORT __attribute__((visibility("default")))
#else
#define LEXOVAR_EXPORT
#endif

// A message in either direction. Fields that a message does not use are 0.
struct THostMessage {
  intptr_t Id;            // message number (1 loaded, 2 run, 3 quit, 4 enable, 5 disable, ...)
  intptr_t Arg1;
  intptr_t Arg2;
  intptr_t Arg3;
  intptr_t Answer;        // written by the receiver of a message that asks for an answer
  intptr_t ModuleHandle;  // the plug-in's handle on messages that the plug-in sends
};

// What GetDescriptor returns; filled by the plug-in on message 1.
struct TPluginDescriptor {
  intptr_t ModuleHandle;         // set by the host before message 1: the handle dlopen returned
  const char16_t* ModulePath;    // the plug-in file's full name
  uint16_t SdkVersionMajor;      // 1
  uint16_t SdkVersionMinor;      // 4
  uint16_t VersionMajor;         // 2
  uint16_t VersionMinor;         // 2
  const char16_t* Title;         // "Lexovar II"
  const char16_t* Author;        // the author's display name
};

// Messages 23 and 41, Arg1: the button that the plug-in adds to chat or conference windows.
struct TAddBtnInfo {
  intptr_t Icon;            // address of a QIcon owned by the plug-in (0 when it has none)
  int32_t Reserved;         // 0
  const char16_t* Hint;     // "Lexovar II"
};

// Message 17, Arg1: a chat message that the user sent.
struct TChatMessageInfo {
  void* Reserved0[2];
  const char16_t* ProtoName;    // display name of the account's protocol
  void* Reserved1[2];
  const char16_t* AccountId;
  const char16_t* AccountName;
  const char16_t* MessageText;
};

// Message 38, Arg3 of the answer: the contact that the host knows under the asked identifier.
struct TContactRecord {
  void* Reserved;
  const char16_t* Name;
};

// Null, or the first unit of a length-prefixed UTF-16 string made by SysAllocStringLen.
typedef char16_t* WideString;

// The host-owned record in which the plug-in keeps its settings.
struct THostOptionsRecord {
  uint8_t LegacyFlags[5];       // old layout: the first five flags
  uint8_t Reserved1[4];
  uint8_t Initialized;          // 0 until the plug-in first stores its settings here
  uint8_t Reserved2[2];
  int32_t LegacyParams[4];      // old layout: the four numbers
  uint8_t Reserved3[24];
  WideString PatternsText;      // one pattern a line, each followed by CR LF
  void* Reserved4[7];
  WideString SettingsText;      // INI text with the section "Specific"
  WideString SettingsVersion;   // version of the plug-in that last stored the settings
};

#if INTPTR_MAX == INT32_MAX
static_assert(sizeof(THostMessage) == 24, "24-byte message record");
static_assert(offsetof(TChatMessageInfo, ProtoName) == 8);
static_assert(offsetof(TChatMessageInfo, AccountId) == 20);
static_assert(offsetof(TChatMessageInfo, AccountName) == 24);
static_assert(offsetof(TChatMessageInfo, MessageText) == 28);
static_assert(offsetof(THostOptionsRecord, Initialized) == 9);
static_assert(offsetof(THostOptionsRecord, LegacyParams) == 12);
static_assert(offsetof(THostOptionsRecord, PatternsText) == 52);
static_assert(offsetof(THostOptionsRecord, SettingsText) == 84);
static_assert(offsetof(THostOptionsRecord, SettingsVersion) == 88);
#endif

// Implemented by the host. Slot order is the contract: no destructor, no other virtual member.
struct IQIPPluginService {
  virtual int32_t QueryInterface(const void* iid, void** obj) = 0;  // slot 0
  virtual int32_t AddRef() = 0;                                     // slot 1
  virtual int32_t Release() = 0;                                    // slot 2
  virtual THostOptionsRecord* GetOptionsRecord(intptr_t moduleHandle) = 0;  // slot 3
  virtual void SendHostMessage(THostMessage* msg) = 0;              // slot 4: answered in msg
};

// Implemented by the plug-in (TQipPlugin).
struct IHostedPlugin {
  virtual int32_t QueryInterface(const void* iid, void** obj) = 0;  // slot 0
  virtual int32_t AddRef() = 0;                                     // slot 1
  virtual int32_t Release() = 0;                                    // slot 2: frees at zero
  virtual TPluginDescriptor* GetDescriptor() = 0;                   // slot 3
  virtual void HandleHostMessage(THostMessage* msg) = 0;            // slot 4: never throws
};

// The plug-in's only export: stores the plug-in in *plugin (releasing what it held) and keeps
// one reference to the host's service.
extern "C" LEXOVAR_EXPORT void CreateInfiumPLUGIN(IHostedPlugin** plugin, IQIPPluginService* service);

// Message numbers of the contract.
namespace HostMessageId {
constexpr intptr_t Loaded = 1, Run = 2, Quit = 3, Enable = 4, Disable = 5, Options = 6;
constexpr intptr_t ChatMessageSent = 17, OldHost = 21, ChatButtonsAllowed = 22, AddChatButton = 23;
constexpr intptr_t ChatButtonClicked = 24, HideWindows = 27, LanguageChanged = 28, HostText = 29;
constexpr intptr_t FindContact = 38, ConferenceButtonsAllowed = 40, AddConferenceButton = 41;
constexpr intptr_t ConferenceButtonClicked = 42, ConferenceMessageSent = 44;
// Our extension for hosts that import without a window (lexovar-host --import-history/--import-text):
// Arg1 = source (0 history files, 1 text histories, 2 a Telegram export, 3 WhatsApp chats, 4 Discord,
// 5 Facebook Messenger, 6 Instagram, 7 Signal, 8 Slack),
// Arg2 -> zero-terminated UTF-16 folder (or export file), Arg3 -> TImportProgress or 0. The
// plug-in runs the import window's run unshown, asks nothing, and sets Answer to 1 when the run
// finished. Hosts that do not know it never send it.
// With ImportRequestGiven added to Arg1, Arg2 -> TImportRequest instead; Answer 2 then says that
// the export does not tell which sender the user is: the senders came as log lines, nothing was
// counted, and a ChosenUser is needed. Answer 3: the run finished, but files of it were damaged
// and read only up to the damage (what was read is counted).
constexpr intptr_t HeadlessImport = 900;
constexpr intptr_t ImportRequestGiven = 0x100;
// Arg1 (with or without ImportRequestGiven): the plug-in tells the source from the file's or
// folder's content, as for a dropped one (lexovar-host --import); Answer 0 when it is no export,
// with log lines saying why.
constexpr intptr_t ImportSourceByContent = 0xFF;
// Our extension for hosts that ask about the counts without a window (lexovar-host --top and the
// other listings): Arg1 = HeadlessQueryKind, Arg2 -> THeadlessQuery. The plug-in, once running,
// answers in lines through the query's output and sets Answer to 1; when it cannot answer it
// sends the reason as an error and leaves Answer 0. Hosts that do not know it never send it.
constexpr intptr_t HeadlessQuery = 901;
// Our extension for hosts that show the counts in a window of their own (the front door,
// lexovar): Arg1 = PluginWindowKind, Arg2 -> zero-terminated UTF-16: the account ("PROTOCOL/KEY"
// or "_total") or, for an import, the file or folder to import. The plug-in opens its own window
// on it and sets Answer to 1; 2 when the file or folder is no kind of history or export that it
// imports; 3 when an import is still running in its window (brought forward); 0 otherwise (the
// reason is in its error log). Hosts that do not know it never send it.
constexpr intptr_t OpenPluginWindow = 902;
// Sent by the plug-in to its host when the counts changed other than through a message of the
// host (an import run ended): a host that shows them may ask again. Hosts may ignore it.
constexpr intptr_t CountsChanged = 903;
}  // namespace HostMessageId

// Message 902, Arg1.
namespace PluginWindowKind {
constexpr intptr_t Statistics = 1, Insights = 2, Report = 3, ExportCsv = 4;
// The import window on a file or folder whose kind the plug-in tells from its content; the run
// starts at once.
constexpr intptr_t Import = 5;
}  // namespace PluginWindowKind

// Message 900 with ImportRequestGiven, Arg2.
struct TImportRequest {
  const char16_t* Path;        // zero-terminated UTF-16: the folder or export file
  const char16_t* ChosenUser;  // the user's name as the exports write it, or null
  int32_t CountAgain;          // nonzero: count messages that the import ledger says were counted
};

// Message 901, Arg1.
namespace HeadlessQueryKind {
// Arguments: the number of words, optionally the account ("PROTOCOL/KEY"; the totals when empty
// or left out). Lines: "WORD<TAB>COUNT", most used first, equal counts in ascending order of the
// word's UTF-16 code units.
constexpr intptr_t MostUsedWords = 1;
constexpr intptr_t Insights = 2;
// Arguments: the file ("-": the lines of the answer) and optionally the account ("PROTOCOL/KEY"
// or "_total", the default). Every word of the account as CSV, most used first, ranks from 1:
// written by the plug-in (atomically), or answered as lines, the first with the byte-order mark.
constexpr intptr_t ExportCsv = 3;
// Arguments: the HTML file and optionally the number of accounts shown in detail (default 50).
// The plug-in writes the report (atomically); no lines.
constexpr intptr_t Report = 4;
// No arguments. The plug-in takes back what the last import added (counts and import ledger),
// saves at once, and answers what it took back in lines; when there is nothing to take back, or
// an account was edited since, it sends the reason as an error.
constexpr intptr_t UndoLastImport = 5;
// No arguments. Lines: "ACCOUNT<TAB>WORDS<TAB>DISTINCT<TAB>CHANGED", one per account with words,
// "_total" first, then "PROTOCOL/KEY" in the store's order: the words written (the sum of the
// counts), the distinct words, and when its store file was last written ("YYYY-MM-DD hh:mm:ss",
// local time; empty when it has not been written yet).
constexpr intptr_t Accounts = 6;
// Arguments: the account ("PROTOCOL/KEY" or "_total"), then optionally a word, the period ("day",
// "week", "month" (the default) or "year"), the first and the last date (YYYY-MM-DD, YYYY-MM or
// YYYY); an empty argument is left out. Lines: "PERIOD<TAB>WORDS<TAB>DISTINCT<TAB>NEW" (with a
// word "PERIOD<TAB>COUNT"), oldest first, "undated" before them for counts older than the timeline.
constexpr intptr_t Timeline = 7;
// No arguments. The plug-in saves what it counted at once; an error when it could not write
// everything (the error log says what), so that a run without a window does not end as if it had.
constexpr intptr_t Save = 8;
}  // namespace HeadlessQueryKind

// Message 901, Arg2. Both callbacks may be null; texts are zero-terminated UTF-16 and valid only
// during the call.
struct TQueryOutput {
  void* Context;
  void (*Line)(void* context, const char16_t* line);   // one line of the answer, without its end
  void (*Error)(void* context, const char16_t* text);  // why the query was not answered
};
struct THeadlessQuery {
  const char16_t* const* Arguments;  // ArgumentCount zero-terminated UTF-16 texts
  int32_t ArgumentCount;
  TQueryOutput Output;
};

// Message 900, Arg3: where the headless import reports. Both callbacks may be null.
struct TImportProgress {
  void* Context;
  void (*Progress)(void* context, int32_t position, int32_t maximum);  // the bar, 0..500
  void (*LogLine)(void* context, const char16_t* line);               // a finished log line
};
