// Texts that the host hands over in message fields: zero-terminated UTF-16 at an address.
#pragma once

#include <cstdint>
#include <string>

namespace lexovar {

// A copy of the text at `address`; the empty text for 0.
std::u16string HostText(intptr_t address);

}  // namespace lexovar
