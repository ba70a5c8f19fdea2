// The escapes of the host's line-based files: a text field holds "\n", "\r", "\t" and "\\" in place
// of line feed, carriage return, tab and backslash, so one record always fits one line.
#include "platform/text_escapes.h"

#include <stdexcept>

#include "platform/utf.h"

namespace lexovar {

namespace {

char EscapedCharacter(char code) {
  switch (code) {
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case '\\': return '\\';
    // E.g. "\x" throws naming the escape.
    default: throw std::invalid_argument(std::string("unknown escape \"\\") + code + "\"");
  }
}

}  // namespace

std::u16string UnescapeField(std::string_view field) {
  std::u16string text;
  UnescapeFieldInto(field, text);
  return text;
}

void UnescapeFieldInto(std::string_view field, std::u16string& out) {
  size_t backslash = field.find('\\');
  // Most fields hold no escape and are decoded where they lie.
  std::string plain;
  // Escapes are expanded into `plain`, which lives to the end of the function, so `field` may view
  // it.
  if (backslash != std::string_view::npos) {
    size_t at = 0;
    for (; backslash != std::string_view::npos; backslash = field.find('\\', at)) {
      plain.append(field, at, backslash - at);
      // A lone backslash at the end has no code to read.
      if (backslash + 1 == field.size()) throw std::invalid_argument("a backslash at the end of the text");
      plain += EscapedCharacter(field[backslash + 1]);
      // Skips the backslash and its code: "a\tb" gives 'a', a tab, 'b'.
      at = backslash + 2;
    }
    plain.append(field, at);
    field = plain;
  }
  // Cleared but not shrunk, so its room is reused.
  out.clear();
  if (!AppendUtf8ToUtf16(field, out)) throw std::invalid_argument("the text is not UTF-8");
}

std::string EscapeField(std::u16string_view text) {
  std::string escaped;
  // Escaped after conversion to UTF-8: every byte of a multi-byte sequence is 0x80 or above, so it
  // never looks like one of these four.
  for (char byte : Utf16ToUtf8(text)) {
    switch (byte) {
      case '\n': escaped += "\\n"; break;
      case '\r': escaped += "\\r"; break;
      case '\t': escaped += "\\t"; break;
      case '\\': escaped += "\\\\"; break;
      default: escaped += byte;
    }
  }
  return escaped;
}

std::vector<std::string_view> SplitFields(std::string_view line, size_t maximum) {
  std::vector<std::string_view> fields;
  SplitFields(line, maximum, fields);
  return fields;
}

void SplitFields(std::string_view line, size_t maximum, std::vector<std::string_view>& fields) {
  fields.clear();
  // Splitting stops when one field is left, e.g. "a\tb\tc" with a maximum of 2 gives {"a",
  // "b\tc"}; a maximum of 0 or 1 gives the whole line.
  while (fields.size() + 1 < maximum) {
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) break;
    fields.push_back(line.substr(0, tab));
    line.remove_prefix(tab + 1);
  }
  // Always one last field, so an empty line gives one empty field.
  fields.push_back(line);
}

std::vector<std::u16string> ReadEscapedFields(std::string_view line, size_t count) {
  const auto fields = SplitFields(line, count);
  // Fewer tabs throw; extra tabs stay in the last field, where UnescapeField keeps them as tabs.
  if (fields.size() != count) throw std::invalid_argument("expected " + std::to_string(count) + " fields");
  std::vector<std::u16string> texts;
  for (auto field : fields) texts.push_back(UnescapeField(field));
  return texts;
}

std::string EscapedRecord(std::string_view kind, std::initializer_list<std::u16string_view> fields) {
  std::string line(kind);
  // `kind` is written as it is, unescaped; e.g. kind "c" and fields "x", "y" give "c\tx\ty\n".
  for (auto field : fields) line += "\t" + EscapeField(field);
  return line + "\n";
}

}  // namespace lexovar
