// UTF-8 <-> UTF-16. Ill-formed UTF-8 is reported to the caller, which decides what it means.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lexovar {

// Empty optional when `bytes` is not well-formed UTF-8 (overlongs, surrogates, truncation).
std::optional<std::u16string> Utf8ToUtf16(std::string_view bytes);
// The UTF-16 text, or the empty text when the bytes are not well-formed UTF-8.
std::u16string Utf8ToUtf16OrEmpty(std::string_view bytes);
// Whether `bytes` is well-formed UTF-8, as Utf8ToUtf16 would find it, without converting it.
bool IsWellFormedUtf8(std::string_view bytes);
// The UTF-16 text with every ill-formed sequence replaced by U+FFFD (each maximal ill-formed
// part by one), for texts that must be read whatever they hold.
std::u16string Utf8ToUtf16Replacing(std::string_view bytes);
// The C library's wide text (UTF-32 on this platform) as UTF-16; a unit that is no character
// becomes U+FFFD.
std::u16string WideToUtf16(std::wstring_view text);
// The same onto the end of `out`, for a text that comes in pieces: unless `final`, a character
// that the piece's end cuts short is not decoded. Returns the bytes decoded; the caller hands the
// rest on with the next piece.
size_t AppendUtf8ToUtf16Replacing(std::string_view bytes, bool final, std::u16string& out);
// The whole of `bytes` onto the end of `out`, each ill-formed part as U+FFFD; false when there
// was one. For texts read in many pieces into one buffer.
bool AppendUtf8ToUtf16(std::string_view bytes, std::u16string& out);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
void AppendUtf8(std::u16string_view text, std::string& out);

}  // namespace lexovar
