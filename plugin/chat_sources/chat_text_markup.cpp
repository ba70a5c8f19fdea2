// What chat apps write into a message's text that is no word of its sender.
#include "plugin/chat_sources/chat_text_markup.h"

#include <string_view>

namespace lexovar {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

bool IsEmojiNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '+' ||
         c == '~';
}

// The length of the markup that starts at `at`, or 0 when none does.
size_t MarkupLength(std::string_view text, size_t at) {
  const std::string_view rest = text.substr(at);
  const bool wordStart = at == 0 || IsSpace(text[at - 1]) || text[at - 1] == '(';
  if (rest.starts_with('<')) {
    const size_t close = rest.find('>');
    const bool tag = close != std::string_view::npos && close > 1 &&
                     (rest[1] == '@' || rest[1] == '#' || rest[1] == '!' || rest[1] == ':' || rest.substr(1).starts_with("a:") ||
                      rest.substr(1).starts_with("http"));
    return tag ? close + 1 : 0;
  }
  if (rest.starts_with(':')) {
    size_t end = 1;
    while (end < rest.size() && IsEmojiNameChar(rest[end])) ++end;
    return end > 1 && end < rest.size() && rest[end] == ':' ? end + 1 : 0;
  }
  const bool link = rest.starts_with("http://") || rest.starts_with("https://") || rest.starts_with("www.");
  if (wordStart && (link || (rest.starts_with('@') && rest.size() > 1))) {
    size_t end = 1;
    while (end < rest.size() && !IsSpace(rest[end])) ++end;
    return end;
  }
  return 0;
}

}  // namespace

void EraseChatMarkup(std::string& text) {
  // Most texts hold none of the marks: they are left untouched.
  if (text.find_first_of("<:@hw") == std::string::npos) return;
  std::string kept;
  kept.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const size_t length = MarkupLength(text, at);
    if (length == 0) {
      kept += text[at++];
      continue;
    }
    kept += ' ';
    at += length;
  }
  text.swap(kept);
}

}  // namespace lexovar
