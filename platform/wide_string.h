// The shared length-prefixed UTF-16 string of the options record: a uint32_t byte length, the
// units, one zero unit; the pointer points at the first unit. Allocated with the C library's
// malloc so that host and plug-in may free what the other allocated.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "plugin/host_api.h"

namespace lexovar {

// A new string holding `length` units of `text` (zeros when text is null); null when out of memory.
WideString SysAllocStringLen(const char16_t* text, uint32_t length);
// Frees a string made by SysAllocStringLen; null is allowed.
void SysFreeString(WideString text);
// The string's length in units (0 for null).
uint32_t SysStringLen(const WideString text);
// A copy of the string's text (empty for null).
std::u16string WideStringText(const WideString text);
// Frees *slot and stores a new string holding `text` there.
void ReplaceWideString(WideString* slot, std::u16string_view text);

}  // namespace lexovar
