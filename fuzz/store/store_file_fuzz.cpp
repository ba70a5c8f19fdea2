// Feeds any bytes as a store file to the reader, then writes the table in the store's own format
// and reads that: no crash, and the second reading gives the same table and the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_require.h"
#include "plugin/store/store_files.h"
#include "plugin/store/word_store.h"

using lexovar::fuzz::Require;

namespace {

using Words = std::vector<std::pair<std::u16string, int32_t>>;

Words Contents(const lexovar::WordTable& table) {
  Words words;
  for (const auto& [word, count] : table.InOrder()) words.emplace_back(std::u16string(word), count);
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lexovar::WordTable first;
  lexovar::ReadStoreBytes(std::string_view(reinterpret_cast<const char*>(data), size), first, "fuzz.dat");
  const std::string bytes = lexovar::StoreFileBytes(first);
  lexovar::WordTable second;
  lexovar::ReadStoreBytes(bytes, second, "fuzz.dat");
  Require(Contents(second) == Contents(first));
  Require(lexovar::StoreFileBytes(second) == bytes);
  first.Add(u"Extra");
  Require(first.Size() == second.Size() + (second.Find(u"Extra") == nullptr ? 1 : 0));
  return 0;
}
