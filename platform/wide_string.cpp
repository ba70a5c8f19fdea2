// The shared length-prefixed UTF-16 string of the options record: a uint32_t byte length, the
// units, one zero unit; the pointer points at the first unit.
#include "platform/wide_string.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace lexovar {

namespace {

// The byte length sits in the four bytes before the first unit.
constexpr size_t PrefixSize = sizeof(uint32_t);

unsigned char* BlockOf(const WideString text) {
  return reinterpret_cast<unsigned char*>(text) - PrefixSize;
}

}  // namespace

WideString SysAllocStringLen(const char16_t* text, uint32_t length) {
  if (length > UINT32_MAX / sizeof(char16_t)) return nullptr;
  const uint32_t byteLength = length * static_cast<uint32_t>(sizeof(char16_t));
  auto* block = static_cast<unsigned char*>(std::malloc(PrefixSize + size_t{byteLength} + sizeof(char16_t)));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &byteLength, PrefixSize);
  auto* units = reinterpret_cast<char16_t*>(block + PrefixSize);
  if (text != nullptr) {
    std::memcpy(units, text, byteLength);
  } else {
    std::memset(units, 0, byteLength);
  }
  units[length] = u'\0';
  return units;
}

void SysFreeString(WideString text) {
  if (text != nullptr) std::free(BlockOf(text));
}

uint32_t SysStringLen(const WideString text) {
  if (text == nullptr) return 0;
  uint32_t byteLength = 0;
  std::memcpy(&byteLength, BlockOf(text), PrefixSize);
  return byteLength / sizeof(char16_t);
}

std::u16string WideStringText(const WideString text) {
  if (text == nullptr) return {};
  return std::u16string(text, SysStringLen(text));
}

void ReplaceWideString(WideString* slot, std::u16string_view text) {
  if (text.size() > UINT32_MAX / sizeof(char16_t)) throw std::bad_alloc();
  WideString replacement = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
  if (replacement == nullptr) throw std::bad_alloc();
  SysFreeString(*slot);
  *slot = replacement;
}

}  // namespace lexovar
