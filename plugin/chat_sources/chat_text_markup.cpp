// What chat apps write into a message's text that is no word of its sender.
#include "plugin/chat_sources/chat_text_markup.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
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

// What a byte may open: a markup wherever it stands ('<', ':'), or only at a word's start ('@',
// and 'h' and 'w' of a link).
enum TOpening : uint8_t { None, Anywhere, AtWordStart };
constexpr auto Openings = [] {
  std::array<TOpening, 256> openings{};
  openings['<'] = openings[':'] = Anywhere;
  openings['@'] = openings['h'] = openings['w'] = AtWordStart;
  return openings;
}();

}  // namespace

void EraseChatMarkup(std::string& text) {
  // In place: a markup becomes one space, so what is kept never overtakes what is read, and the
  // stretches between markups are moved whole (nothing moves before the first, which most texts
  // lack).
  char* const data = text.data();
  const std::string_view all(text);
  // After a space or an opening parenthesis as the text had them, or at its start: the bytes
  // before `at` that are still to be read are never written over.
  const auto wordStart = [all](size_t at) { return at == 0 || IsSpace(all[at - 1]) || all[at - 1] == '('; };
  const auto mayOpen = [&](size_t at) {
    const TOpening opening = Openings[static_cast<unsigned char>(all[at])];
    return opening == Anywhere || (opening == AtWordStart && wordStart(at));
  };
  // The first ">" from a "<" on, looked for again only once passed, so that "<<<<..." stays linear.
  std::optional<size_t> close;
  size_t kept = 0;
  for (size_t at = 0; at < all.size();) {
    size_t next = at;
    while (next < all.size() && !mayOpen(next)) ++next;
    if (kept != at) std::memmove(data + kept, data + at, next - at);
    kept += next - at;
    if (next == all.size()) break;
    if (all[next] == '<' && (!close || (*close != std::string_view::npos && *close < next))) close = all.find('>', next);
    const size_t closeInRest = close && *close != std::string_view::npos ? *close - next : std::string_view::npos;
    const size_t length = MarkupLength(all.substr(next), wordStart(next), closeInRest);
    data[kept++] = length == 0 ? all[next] : ' ';
    at = next + std::max<size_t>(length, 1);
  }
  text.resize(kept);
}

}  // namespace lexovar
