// A 64-bit digest of bytes given piece by piece: XXH3 from the xxHash library.
#include "platform/content_digest.h"

#include <cstdio>
#include <new>

namespace lexovar {

namespace {

// XXH3_createState gives null when it cannot allocate; throwing keeps the constructor from ever
// holding a null state.
XXH3_state_t* NewState() {
  XXH3_state_t* state = XXH3_createState();
  if (state == nullptr) throw std::bad_alloc();
  return state;
}

}  // namespace

// The reset uses no seed, so equal byte sequences give equal values in every object.
TContentDigest::TContentDigest() : FState(NewState()) { XXH3_64bits_reset(FState.get()); }

void TContentDigest::Add(std::string_view bytes) { XXH3_64bits_update(FState.get(), bytes.data(), bytes.size()); }

void TContentDigest::Add(std::u16string_view units) {
  // The raw units in memory order: two bytes per unit.
  XXH3_64bits_update(FState.get(), units.data(), units.size() * sizeof(char16_t));
}

// Reading the digest leaves the state as it was, so Add can go on afterwards.
uint64_t TContentDigest::Value() const { return XXH3_64bits_digest(FState.get()); }

std::string TContentDigest::HexText(uint64_t value) {
  char text[17];
  // The buffer holds 16 digits and the terminator; zero padding makes 255 "00000000000000ff".
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace lexovar
