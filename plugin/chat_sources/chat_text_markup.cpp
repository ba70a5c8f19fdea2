// What chat apps write into a message's text that is no word of its sender.
#include "plugin/chat_sources/chat_text_markup.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace lexovar {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

bool IsEmojiNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '+' ||
         c == '~';
}

// The length of the markup that `rest` opens, or 0 when it opens none; `wordStart`: after a space,
// an opening parenthesis or at the text's start; `close`: where the first ">" of `rest` is.
size_t MarkupLength(std::string_view rest, bool wordStart, size_t close) {
  if (rest.starts_with('<')) {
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

// Where the first markup could begin: every markup opens with one of these, found by the
// library's fast searches.
size_t FirstPossibleMarkup(std::string_view text) {
  size_t first = text.size();
  for (const char opening : {'<', ':', '@'}) first = std::min(first, text.substr(0, first).find(opening));
  for (const std::string_view opening : {"http", "www."}) first = std::min(first, text.substr(0, first).find(opening));
  return first;
}

}  // namespace

void EraseChatMarkup(std::string& text) {
  // In place: a markup becomes one space, so what is kept never overtakes what is read; nothing
  // is written before the first markup, which most texts lack.
  char* const data = text.data();
  const std::string_view all(text);
  size_t kept = FirstPossibleMarkup(all);
  // After a space or an opening parenthesis as the text had them, or at its start.
  bool wordStart = kept == 0 || IsSpace(all[kept - 1]) || all[kept - 1] == '(';
  // The first ">" from `at` on, looked for again only once passed, so that "<<<<..." stays linear.
  std::optional<size_t> close;
  for (size_t at = kept; at < all.size();) {
    const char c = all[at];
    const bool opens = c == '<' || c == ':' || (wordStart && (c == '@' || c == 'h' || c == 'w'));
    if (c == '<' && (!close || (*close != std::string_view::npos && *close < at))) close = all.find('>', at);
    const size_t closeInRest = close && *close != std::string_view::npos ? *close - at : std::string_view::npos;
    const size_t length = opens ? MarkupLength(all.substr(at), wordStart, closeInRest) : 0;
    if (length == 0) {
      if (kept != at) data[kept] = c;
      ++kept;
      wordStart = IsSpace(c) || c == '(';
      ++at;
      continue;
    }
    const char last = all[at + length - 1];
    wordStart = IsSpace(last) || last == '(';
    data[kept++] = ' ';
    at += length;
  }
  text.resize(kept);
}

}  // namespace lexovar
