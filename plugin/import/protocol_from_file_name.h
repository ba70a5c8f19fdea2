// The protocol of a history file, read from the prefix of its name.
#pragma once

#include <cstdint>
#include <string_view>

namespace lexovar {

// `fileName` without its folder: the part before the first "_", less its trailing digits,
// lower-cased and looked up in the file-name protocol table ("InfICQ2_1.ysv" gives 2). 0 when
// there is no "_", it comes first, nothing but digits precede it, or the table lacks the prefix.
uint8_t ProtocolFromFileName(std::u16string_view fileName);

}  // namespace lexovar
