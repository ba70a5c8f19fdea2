// Text of any origin made safe for an HTML or SVG document in UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace lexovar {

// Appends the text as UTF-8 with & < > " ' as character references, so that it stays text both
// between tags and inside a quoted attribute. Control characters that HTML forbids, and unpaired
// surrogates, become U+FFFD.
void AppendEscaped(std::u16string_view text, std::string& out);
std::string Escaped(std::u16string_view text);

}  // namespace lexovar
