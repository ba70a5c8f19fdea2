// Texts that the host hands over in message fields: zero-terminated UTF-16 at an address.
#include "plugin/host_text.h"

namespace lexovar {

std::u16string HostText(intptr_t address) {
  if (address == 0) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(address));
}

}  // namespace lexovar
