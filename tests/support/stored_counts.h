// What a profile's store files hold, read as the plug-in reads them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lexovar::test {

// A word's count in the account's store file (protocol "None" holds `_total`) (the word as stored, with its capital first letter);
// 0 when the file or the word is absent.
int64_t StoredCount(const std::string& pluginFolder, std::u16string_view protocol, std::u16string_view key,
                    std::u16string_view word);

}  // namespace lexovar::test
