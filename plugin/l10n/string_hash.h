// The hash index of a string list: 256 buckets of chains, newest item at the head of its chain,
// so where a key was added twice the later one is found.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lexovar {

class TTntStringHash {
 public:
  TTntStringHash();
  // Rotate the 32-bit hash left by 2 bits and combine each UTF-16 unit by exclusive or.
  static uint32_t HashOf(std::u16string_view key);
  void Add(std::u16string key, int32_t value);
  void Clear();
  // The value of the newest item whose key equals `key` exactly; -1 when there is none.
  int32_t ValueOf(std::u16string_view key) const;

 private:
  struct TTntHashItem {
    int32_t Next;  // index of the next item of the chain, -1 at its end
    std::u16string Key;
    int32_t Value;
  };
  static constexpr size_t BucketCount = 256;
  std::array<int32_t, BucketCount> FBuckets;
  std::vector<TTntHashItem> FItems;
};

}  // namespace lexovar
