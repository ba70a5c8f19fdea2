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
std::u16string PlainField(std::string_view field, const char* what) {
  auto text = Utf8ToUtf16(field);
  if (!text) throw std::invalid_argument(std::string("the ") + what + " is not UTF-8");
  return *text;
}

std::u16string RequiredField(std::string_view field, const char* what) {
  if (field.empty()) throw std::invalid_argument(std::string("the ") + what + " is empty");
  return PlainField(field, what);
}

void ExpectFields(const std::vector<std::string_view>& fields, size_t count, const char* layout) {
  if (fields.size() != count) throw std::invalid_argument(std::string("expected ") + layout);
}

}  // namespace

ReplayMessage ParseReplayLine(std::string_view line) {
  const auto kind = SplitFields(line, 2).front();
  ReplayMessage message;
  if (kind == "chat") {
    const auto fields = SplitFields(line, 5);
    ExpectFields(fields, 5, "chat<TAB>protocol<TAB>account id<TAB>account name<TAB>text");
    message.protocol = RequiredField(fields[1], "protocol");
    message.accountId = RequiredField(fields[2], "account id");
    message.accountName = PlainField(fields[3], "account name");
    message.text = UnescapeField(fields[4]);
    return message;
  }
  if (kind == "conference") {
    const auto fields = SplitFields(line, 3);
    ExpectFields(fields, 3, "conference<TAB>room<TAB>text");
    message.conference = true;
    message.room = RequiredField(fields[1], "room");
    message.text = UnescapeField(fields[2]);
    return message;
  }
  throw std::invalid_argument("a line starts with \"chat\" or \"conference\" and a tab");
}

void ForEachReplayMessage(const std::string& path, std::ostream& errors,
                          const std::function<void(const ReplayMessage&)>& onMessage) {
  if (PathKindOf(path) == PathKind::Other) throw std::runtime_error(path + " is no regular file (a pipe, a device or a socket)");
  size_t number = 1;
  std::string line;
  bool tooLong = false;
  const auto skip = [&](const std::string& reason) { errors << path << ":" << number << ": " << reason << " (line skipped)\n"; };
  const auto endLine = [&] {
    if (tooLong) {
      skip("longer than " + std::to_string(MaxReplayLineBytes) + " bytes");
    } else if (const auto record = RecordOfLine(number, line)) {
      try {
        onMessage(ParseReplayLine(*record));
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
      if (tooLong) line.clear();
      else line += part;
      if (end == std::string_view::npos) break;
      endLine();
      block.remove_prefix(end + 1);
    }
    if (last && (tooLong || !line.empty())) endLine();
    return true;
  });
}

}  // namespace lexovar::host
