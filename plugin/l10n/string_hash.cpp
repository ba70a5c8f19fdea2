// The hash index of a string list: 256 buckets of chains, newest item at the head of its chain, so
// where a key was added twice the later one is found.
#include "plugin/l10n/string_hash.h"

#include <bit>

namespace lexovar {

TTntStringHash::TTntStringHash() { Clear(); }

uint32_t TTntStringHash::HashOf(std::u16string_view key) {
  uint32_t hash = 0;
  for (char16_t unit : key) hash = std::rotl(hash, 2) ^ unit;
  return hash;
}

void TTntStringHash::Add(std::u16string key, int32_t value) {
  int32_t& head = FBuckets[HashOf(key) % BucketCount];
  FItems.push_back({head, std::move(key), value});
  head = static_cast<int32_t>(FItems.size() - 1);
}

void TTntStringHash::Clear() {
  FBuckets.fill(-1);
  FItems.clear();
}

int32_t TTntStringHash::ValueOf(std::u16string_view key) const {
  for (int32_t item = FBuckets[HashOf(key) % BucketCount]; item != -1; item = FItems[item].Next) {
    if (FItems[item].Key == key) return FItems[item].Value;
  }
  return -1;
}

}  // namespace lexovar
