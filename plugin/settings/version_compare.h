// Comparing the version texts that the options record keeps ("2.2.0").
#pragma once

#include <stdexcept>
#include <string_view>

namespace lexovar {

// True when version a is older than version b. An empty a is older than anything; otherwise an
// empty b is older than nothing. A version is head "." tail, head being the text before the
// second "." read as a decimal number ("2.0"), tail the rest read as an integer; heads compare
// first, so "2.10.0" equals "2.1.0". Throws std::invalid_argument for a non-empty text of another
// form ("2.0", "2.0.2.1", "x.y.z").
bool IsOlderVersion(std::u16string_view a, std::u16string_view b);

}  // namespace lexovar
