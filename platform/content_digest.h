// A 64-bit digest of bytes given piece by piece: XXH3 from the xxHash library, fast enough to run
// over every byte an import reads. It tells files that changed, not files made to collide.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <xxhash.h>

namespace lexovar {

class TContentDigest {
 public:
  TContentDigest();

  void Add(std::string_view bytes);
  // UTF-16 units as this machine holds them: the digests are kept on the machine that made them.
  void Add(std::u16string_view units);
  uint64_t Value() const;
  // Sixteen lower-case hex digits.
  static std::string HexText(uint64_t value);

 private:
  struct TFreeState {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
  };
  std::unique_ptr<XXH3_state_t, TFreeState> FState;
};

}  // namespace lexovar
