// What the host does without a window: replay a message file, import a history folder through the
// plug-in (message 900), ask the plug-in for the most used words of its totals (message 901).
#include "host/headless_runs.h"

#include <algorithm>
#include <iomanip>
#include <stdexcept>

#include "host/replay_file.h"
#include "platform/files.h"
#include "platform/utf.h"

namespace lexovar::host {

namespace {

// The message's conversation into `conversation`, whose strings keep their room.
void TakeConversation(const ReplayMessage& message, Conversation& conversation) {
  // All five fields are written for every message, so nothing from an earlier line carries over to
  // this one.
  conversation.conference = message.conference;
  conversation.protocol = message.protocol;
  conversation.contactId = message.accountId;
  conversation.contactName = message.accountName;
  conversation.room = message.room;
}

// Prints the import's progress as a percentage that rewrites itself on a terminal and as one
// line per step of ten otherwise, so a log file stays short.
struct ProgressPrinter {
  std::ostream& out;
  bool terminal;
  // Starting at -100 means the first report, even 0%, always differs from `shown` and its tens
  // (-10).
  int shown = -100;
  // This is true while a terminal line ends in a percentage with no newline, which the next output
  // must end first.
  bool lineOpen = false;

  void Progress(int32_t position, int32_t maximum) {
    if (maximum <= 0) return;
    // The product is taken in 64 bits, so a position near the int32 maximum times 100 doesn't
    // overflow. Then it is clamped to 0–100. For example, position 3 of 8 gives 37.
    const int percent = static_cast<int>(std::clamp<int64_t>(int64_t{position} * 100 / maximum, 0, 100));
    // A terminal repeats no percentage. Elsewhere only a new tens digit prints, so after 30, the
    // values 37 and 39 are skipped and 40 prints.
    if (percent == shown || (!terminal && percent / 10 == shown / 10)) return;
    shown = percent;
    // On a terminal, "\r" moves back to the start of the line, so each percentage overwrites the
    // one before.
    out << (terminal ? "\rImport: " : "Import: ") << percent << "%" << (terminal ? "" : "\n") << std::flush;
    lineOpen = terminal;
  }

  void LogLine(const char16_t* line) {
    // This ends an open progress line first, so the log line doesn't overwrite it and isn't
    // overwritten by it.
    if (lineOpen) out << "\n";
    lineOpen = false;
    // A null line from the plug-in prints as an empty line.
    out << Utf16ToUtf8(line == nullptr ? u"" : line) << "\n" << std::flush;
  }

  void Finish() {
    if (lineOpen) out << "\n" << std::flush;
  }
};

// Prints each text that the plug-in sends as a line of its own.
std::vector<std::u16string> Utf16Arguments(std::initializer_list<const std::string*> arguments) {
  // Converts each string to UTF-16, keeping the order given. That order is the argument order the
  // plug-in's query receives.
  std::vector<std::u16string> texts;
  for (const std::string* argument : arguments) texts.push_back(Utf8ToUtf16OrEmpty(*argument));
  return texts;
}

PluginHost::QueryListener PrintTo(std::ostream& out) {
  // The stream is captured by reference, so it must outlive every call of the listener. Each
  // caller here uses the listener only during its Query call.
  return [&out](std::u16string_view text) { out << Utf16ToUtf8(text) << "\n"; };
}

}  // namespace

// One Conversation is reused for every message. `sent` counts each message handed to SendMessage.
size_t ReplayMessages(PluginHost& host, const std::string& path, std::ostream& errors) {
  size_t sent = 0;
  Conversation conversation;
  ForEachReplayMessage(path, errors, [&](const ReplayMessage& message) {
    TakeConversation(message, conversation);
    host.SendMessage(conversation, message.text);
    ++sent;
  });
  return sent;
}

ImportOutcome ImportHistory(PluginHost& host, int source, const std::string& path, const ImportChoices& choices,
                            std::ostream& out, bool terminal) {
  if (!DirectoryExists(path) && !FileExists(path)) throw std::runtime_error(path + " does not exist");
  // A file that is no regular one (a pipe, a device) is the plug-in's to refuse, with its reason.
  if (source < 2 && !DirectoryExists(path)) throw std::runtime_error(path + " is not a folder");
  ProgressPrinter printer{out, terminal};
  // The captureless lambdas become plain function pointers, and `context` carries the printer to
  // them. The printer lives on this stack frame until HeadlessImport returns.
  TImportProgress progress{
      &printer,
      [](void* context, int32_t position, int32_t maximum) {
        static_cast<ProgressPrinter*>(context)->Progress(position, maximum);
      },
      [](void* context, const char16_t* line) { static_cast<ProgressPrinter*>(context)->LogLine(line); }};
  const intptr_t answer = host.HeadlessImport(source, Utf8ToUtf16OrEmpty(path), Utf8ToUtf16OrEmpty(choices.chosenUser),
                                              choices.countAgain, &progress);
  // Ends a progress line still open on the terminal, so the caller's next output starts on a new
  // line.
  printer.Finish();
  // Any answer other than 1, 2 or 3, including 0, counts as Unfinished.
  switch (answer) {
    case 1: return ImportOutcome::Finished;
    case 2: return ImportOutcome::UserNeeded;
    case 3: return ImportOutcome::ReadInPart;
    default: return ImportOutcome::Unfinished;
  }
}

bool ExportCsv(PluginHost& host, const HostCommand& command, std::ostream& out, std::ostream& errors) {
  // Every line ends in CR LF, as in the written file, even on standard output.
  const auto printLine = [&out](std::u16string_view line) { out << Utf16ToUtf8(line) << "\r\n"; };
  return host.Query(HeadlessQueryKind::ExportCsv,
                    Utf16Arguments({&command.input, &command.account, &command.group, &command.from, &command.to}), printLine,
                    PrintTo(errors));
}

bool WriteReport(PluginHost& host, const HostCommand& command, std::ostream& errors) {
  // The number goes to the plug-in as decimal text. It can be 0.
  const std::string accounts = std::to_string(command.reportAccounts);
  // The plug-in writes the report itself, so its answer lines are discarded.
  return host.Query(HeadlessQueryKind::Report, Utf16Arguments({&command.input, &accounts, &command.from, &command.to}),
                    [](std::u16string_view) {}, PrintTo(errors));
}

bool PrintMostUsedWords(PluginHost& host, size_t count, const std::string& from, const std::string& to, std::ostream& out,
                        std::ostream& errors) {
  size_t rank = 0;
  const auto printLine = [&](std::u16string_view line) {
    // Each answer line is a word and its count, split at the first tab.
    const size_t tab = line.find(u'\t');
    // The rank is right-aligned in four columns, giving "   1. word  count".
    out << std::setw(4) << ++rank << ". " << Utf16ToUtf8(line.substr(0, tab)) << "  "
        << Utf16ToUtf8(line.substr(tab + 1)) << "\n";
  };
  return host.Query(HeadlessQueryKind::MostUsedWords,
                    {Utf8ToUtf16OrEmpty(std::to_string(count)), u"", Utf8ToUtf16OrEmpty(from), Utf8ToUtf16OrEmpty(to)}, printLine,
                    PrintTo(errors));
}

bool UndoLastImport(PluginHost& host, std::ostream& out, std::ostream& errors) {
  const auto printLine = [&out](std::u16string_view line) { out << Utf16ToUtf8(line) << "\n"; };
  // Undoing takes no arguments. Each line the plug-in answers is printed as it arrives.
  return host.Query(HeadlessQueryKind::UndoLastImport, {}, printLine, PrintTo(errors));
}

// No answer lines are expected here, so only the error listener is given.
bool SaveCounts(PluginHost& host, std::ostream& errors) { return host.Query(HeadlessQueryKind::Save, {}, nullptr, PrintTo(errors)); }

bool PrintInsights(PluginHost& host, const HostCommand& command, std::ostream& out, std::ostream& errors) {
  // The insights' arguments go in this order: account, versus, group, from, to. Empty ones are
  // passed as empty strings.
  const auto printLine = [&](std::u16string_view line) { out << Utf16ToUtf8(line) << "\n"; };
  return host.Query(HeadlessQueryKind::Insights,
                    Utf16Arguments({&command.input, &command.versus, &command.group, &command.from, &command.to}), printLine,
                    PrintTo(errors));
}

}  // namespace lexovar::host

namespace lexovar::host {

bool PrintTimeline(PluginHost& host, const HostCommand& command, std::ostream& out, std::ostream& errors) {
  // The timeline's arguments go in this order: account, word, period, from, to. Empty ones are
  // passed as empty strings.
  const auto printLine = [&](std::u16string_view line) { out << Utf16ToUtf8(line) << "\n"; };
  return host.Query(HeadlessQueryKind::Timeline,
                    Utf16Arguments({&command.input, &command.word, &command.by, &command.from, &command.to}), printLine,
                    PrintTo(errors));
}

}  // namespace lexovar::host
