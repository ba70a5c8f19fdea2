// The replay file.
#include "host/replay_file.h"

#include <stdexcept>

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

}  // namespace lexovar::host
