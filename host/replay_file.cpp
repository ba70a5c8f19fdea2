// The replay file.
#include "host/replay_file.h"

#include <stdexcept>
#include <string>

#include "platform/files.h"
#include "platform/record_lines.h"
#include "platform/text_escapes.h"
#include "platform/utf.h"

namespace lexovar::host {

namespace {

// The names and ids are plain fields: only the text carries escapes.
void ReadPlainField(std::string_view field, const char* what, std::u16string& out) {
  // Emptied first, because the message and its strings are reused from one line to the next.
  out.clear();
  if (!AppendUtf8ToUtf16(field, out)) throw std::invalid_argument(std::string("the ") + what + " is not UTF-8");
}

void ReadRequiredField(std::string_view field, const char* what, std::u16string& out) {
  // Required fields refuse an empty value before the UTF-8 check, e.g. "chat\t\tid\tname\ttext"
  // fails as "the protocol is empty".
  if (field.empty()) throw std::invalid_argument(std::string("the ") + what + " is empty");
  ReadPlainField(field, what, out);
}

void ExpectFields(const std::vector<std::string_view>& fields, size_t count, const char* layout) {
  if (fields.size() != count) throw std::invalid_argument(std::string("expected ") + layout);
}

}  // namespace

ReplayMessage ParseReplayLine(std::string_view line) {
  ReplayMessage message;
  ParseReplayLine(line, message);
  return message;
}

void ParseReplayLine(std::string_view line, ReplayMessage& message) {
  // The plug-in takes its texts as ending at a NUL: what follows one would be dropped unsaid.
  if (line.find('\0') != std::string_view::npos) throw std::invalid_argument("a NUL character in the line");
  // Without a tab, find gives npos and substr takes the whole line as the kind.
  const std::string_view kind = line.substr(0, line.find('\t'));
  // thread_local keeps the vector's capacity between calls without sharing it across threads; its
  // views point into `line` and are used only during this call.
  thread_local std::vector<std::string_view> fields;
  if (kind == "chat") {
    // Split with a limit of five fields; ExpectFields then refuses any other count.
    SplitFields(line, 5, fields);
    ExpectFields(fields, 5, "chat<TAB>protocol<TAB>account id<TAB>account name<TAB>text");
    message.conference = false;
    ReadRequiredField(fields[1], "protocol", message.protocol);
    ReadRequiredField(fields[2], "account id", message.accountId);
    ReadPlainField(fields[3], "account name", message.accountName);
    // The fields of the other kind are cleared so a reused message keeps nothing from an earlier
    // conference line.
    message.room.clear();
    UnescapeFieldInto(fields[4], message.text);
    return;
  }
  if (kind == "conference") {
    SplitFields(line, 3, fields);
    ExpectFields(fields, 3, "conference<TAB>room<TAB>text");
    message.conference = true;
    // Likewise, the chat fields left by an earlier chat line are cleared.
    message.protocol.clear();
    message.accountId.clear();
    message.accountName.clear();
    ReadRequiredField(fields[1], "room", message.room);
    UnescapeFieldInto(fields[2], message.text);
    return;
  }
  throw std::invalid_argument("a line starts with \"chat\" or \"conference\" and a tab");
}

void ForEachReplayMessage(const std::string& path, std::ostream& errors,
                          const std::function<void(const ReplayMessage&)>& onMessage) {
  // Only PathKind::Other is refused here, before any reading starts.
  if (PathKindOf(path) == PathKind::Other) throw std::runtime_error(path + " is no regular file (a pipe, a device or a socket)");
  // Numbers start at 1 and advance in endLine for every line, comments and skipped lines included,
  // so reports match an editor's numbering.
  size_t number = 1;
  std::string line;
  ReplayMessage message;
  // Set once the current line passes MaxReplayLineBytes; its bytes are then dropped until the line
  // ends.
  bool tooLong = false;
  const auto skip = [&](const std::string& reason) { errors << path << ":" << number << ": " << reason << " (line skipped)\n"; };
  // `whole` is the line: `line`, or the block's bytes when the line lies in one block.
  const auto endLine = [&](std::string_view whole) {
    if (tooLong) {
      skip("longer than " + std::to_string(MaxReplayLineBytes) + " bytes");
    } else if (const auto record = RecordOfLine(number, whole)) {
      try {
        ParseReplayLine(*record, message);
        onMessage(message);
      } catch (const std::invalid_argument& error) {
        skip(error.what());
      }
    }
    line.clear();
    tooLong = false;
    ++number;
  };
  ReadFileInBlocks(path, 65536, [&](std::string_view block, bool last) {
    while (!block.empty()) {
      const size_t end = block.find('\n');
      const std::string_view part = block.substr(0, end);
      // The rest of a line too long is passed over, not kept.
      tooLong = tooLong || line.size() + part.size() > MaxReplayLineBytes;
      // A whole line inside one block is handed over as a view, without copying it into `line`.
      if (end != std::string_view::npos && line.empty() && !tooLong) {
        endLine(part);
        block.remove_prefix(end + 1);
        continue;
      }
      // Nothing of a too-long line is kept, so memory stays bounded.
      if (tooLong) line.clear();
      else line += part;
      // No line end in the rest of the block: the piece waits in `line` for the next block.
      if (end == std::string_view::npos) break;
      endLine(line);
      block.remove_prefix(end + 1);
    }
    // A last line without a final line feed is still handled, as is one left too long; an empty
    // tail after a final line feed counts as no line.
    if (last && (tooLong || !line.empty())) endLine(line);
    return true;
  });
}

}  // namespace lexovar::host
