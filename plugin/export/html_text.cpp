// Text of any origin made safe for an HTML or SVG document in UTF-8.
#include "plugin/export/html_text.h"

#include "platform/utf.h"

namespace lexovar {

namespace {

// True for C0 controls other than tab, LF and CR, and for DEL through the C1 range, 0x7F to 0x9F;
// for example U+0007 is forbidden, U+0009 is not.
bool IsForbiddenControl(char16_t unit) {
  return (unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r') || (unit >= 0x7F && unit <= 0x9F);
}

const char* ReferenceFor(char16_t unit) {
  switch (unit) {
    case u'&': return "&amp;";
    case u'<': return "&lt;";
    case u'>': return "&gt;";
    case u'"': return "&quot;";
    case u'\'': return "&#39;";
    default: return nullptr;
  }
}

}  // namespace

void AppendEscaped(std::u16string_view text, std::string& out) {
  // Ordinary units are copied in runs, one AppendUtf8 call per run. For "a<b" the run "a" is
  // flushed, "&lt;" appended, plainStart moves to 2, and the final flush adds "b".
  size_t plainStart = 0;
  auto flushPlain = [&](size_t end) { AppendUtf8(text.substr(plainStart, end - plainStart), out); };
  for (size_t i = 0; i < text.size(); ++i) {
    const char* reference = ReferenceFor(text[i]);
    if (reference == nullptr && !IsForbiddenControl(text[i])) continue;
    flushPlain(i);
    // U+FFFD in UTF-8, for a forbidden control.
    out += reference != nullptr ? reference : "\xEF\xBF\xBD";
    plainStart = i + 1;
  }
  flushPlain(text.size());
}

std::string Escaped(std::u16string_view text) {
  std::string out;
  AppendEscaped(text, out);
  return out;
}

}  // namespace lexovar
