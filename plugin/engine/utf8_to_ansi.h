// UTF-8 straight to the 8-bit code page, for texts that the pattern steps leave in UTF-8: the
// same bytes as converting to UTF-16 and then to the code page, without the UTF-16 text between.
#pragma once

#include <string>
#include <string_view>

namespace lexovar {

// `utf8` must be well-formed (our own conversions and the pattern steps keep it so). A character
// beyond U+FFFF becomes one "?", as its surrogate pair does.
void AppendAnsiOfUtf8(std::string_view utf8, std::string& out);

}  // namespace lexovar
