// What a profile's store files hold, read as the plug-in reads them.
#include "tests/support/stored_counts.h"

#include <filesystem>

#include "plugin/store/protocols.h"
#include "plugin/store/store_files.h"
#include "tests/support/test_support.h"

namespace lexovar::test {

int64_t StoredCount(const std::string& pluginFolder, std::u16string_view protocol, std::u16string_view key,
                    std::u16string_view word) {
  const std::string path = ProtocolFolder(pluginFolder, ProtocolNumber(protocol)) + StoreFileName(key);
  if (!std::filesystem::exists(path)) return 0;
  WordTable words;
  ReadStoreBytes(ReadBytes(path), words, "test");
  const int32_t* count = words.Find(word);
  return count != nullptr ? *count : 0;
}

}  // namespace lexovar::test
