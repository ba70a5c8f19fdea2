// Feeds any bytes to all fourteen decoders: none may crash or read past its input, every result
// ends with the space, and the two equal transforms (9 and 11) and the length form agree.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_require.h"

extern "C" {
const char16_t* YSVDecode1(const char*);
const char16_t* YSVDecode2(const char*);
const char16_t* YSVDecode3(const char*);
const char16_t* YSVDecode4(const char*);
const char16_t* YSVDecode5(const char*);
const char16_t* YSVDecode6(const char*);
const char16_t* YSVDecode7(const char*);
const char16_t* YSVDecode8(const char*);
const char16_t* YSVDecode9(const char*);
const char16_t* YSVDecode10(const char*);
const char16_t* YSVDecode11(const char*);
const char16_t* YSVDecode12(const char*);
const char16_t* YSVDecode13(const char*);
const char16_t* YSVDecode11N(const char*, int32_t);
}

using lexovar::fuzz::Require;

namespace {

using Decoder = const char16_t* (*)(const char*);
constexpr Decoder Decoders[] = {YSVDecode1, YSVDecode2,  YSVDecode3,  YSVDecode4, YSVDecode5,
                                YSVDecode6, YSVDecode7,  YSVDecode8,  YSVDecode9, YSVDecode10,
                                YSVDecode11, YSVDecode12, YSVDecode13};

std::u16string Checked(const char16_t* result) {
  Require(result != nullptr);
  std::u16string text(result);
  Require(!text.empty() && text.back() == u' ');
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly `size` bytes on the heap, so that reading one byte more is caught.
  auto* exact = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
  std::copy(data, data + size, exact);
  const std::u16string whole = Checked(YSVDecode11N(exact, static_cast<int32_t>(size)));
  std::free(exact);

  const std::string terminated(reinterpret_cast<const char*>(data), size);
  for (Decoder decode : Decoders) Checked(decode(terminated.c_str()));
  const std::u16string byNine = Checked(YSVDecode9(terminated.c_str()));
  Require(byNine == Checked(YSVDecode11(terminated.c_str())));
  if (terminated.find('\0') == std::string::npos) Require(byNine == whole);
  return 0;
}
