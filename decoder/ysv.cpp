// The decoders of message texts in history files. Each one undoes a byte transform: the byte at
// position k (counted from 1) gets a position term P(k) added, then goes through a byte map
// Q(x), both modulo 256; the bytes are then UTF-8 text. The result is that text and one space.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#define YSV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The text handed back lives until the next call on the same thread.
thread_local std::string DecodedBytes;
thread_local std::u16string DecodedText;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Strict UTF-8 to UTF-16: false for overlongs, surrogates, code points above U+10FFFF and
// truncated sequences. The range of the second byte depends on the first; that rules them out.
bool DecodeUtf8(const std::string& bytes, std::u16string& out) {
  const size_t size = bytes.size();
  for (size_t i = 0; i < size;) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      // The caller reads the result up to its zero unit; a decoded zero would hide the rest.
      out.push_back(lead == 0 ? u' ' : lead);
      ++i;
      continue;
    }
    size_t length = 4;
    unsigned char low = 0x80, high = 0xBF;
    char32_t codePoint = lead & 0x07;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      codePoint = lead & 0x0F;
      low = lead == 0xE0 ? 0xA0 : 0x80;
      high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      low = lead == 0xF0 ? 0x90 : 0x80;
      high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
      return false;
    }
    if (i + length > size) return false;
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    if (second < low || second > high) return false;
    for (size_t j = 1; j < length; ++j) {
      const auto byte = static_cast<unsigned char>(bytes[i + j]);
      if (!IsContinuation(byte)) return false;
      codePoint = codePoint << 6 | (byte & 0x3F);
    }
    if (codePoint < 0x10000) {
      out.push_back(static_cast<char16_t>(codePoint));
    } else {
      out.push_back(static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
    }
    i += length;
  }
  return true;
}

// Undoes one transform: `Position` gives P(k) and `Map` gives Q(x), both reduced to a byte here,
// so that negative terms wrap modulo 256 as the encoding wants.
template <auto Position, auto Map>
const char16_t* Decode(const char* text, size_t length) {
  DecodedBytes.resize(length);
  for (size_t k = 1; k <= length; ++k) {
    const auto shifted = static_cast<uint8_t>(static_cast<uint8_t>(text[k - 1]) + static_cast<uint8_t>(Position(k)));
    DecodedBytes[k - 1] = static_cast<char>(static_cast<uint8_t>(Map(size_t{shifted})));
  }
  DecodedText.clear();
  if (!DecodeUtf8(DecodedBytes, DecodedText)) DecodedText.clear();
  DecodedText.push_back(u' ');
  return DecodedText.c_str();
}

// The zero-terminated form: the text ends at its first zero byte.
template <auto Position, auto Map>
const char16_t* DecodeTerminated(const char* text) {
  return Decode<Position, Map>(text, text == nullptr ? 0 : std::strlen(text));
}

}  // namespace

// One export a line: P(k), then Q(x).
YSV_EXPORT const char16_t* YSVDecode1(const char* text) {
  return DecodeTerminated<[](size_t k) { return k - 15; }, [](size_t x) { return x + 117; }>(text);
}
YSV_EXPORT const char16_t* YSVDecode2(const char* text) {
  return DecodeTerminated<[](size_t k) { return 3 * k; }, [](size_t x) { return 205 - x; }>(text);
}
YSV_EXPORT const char16_t* YSVDecode3(const char* text) {
  return DecodeTerminated<[](size_t k) { return k + 5; }, [](size_t x) { return 31 - x; }>(text);
}
YSV_EXPORT const char16_t* YSVDecode4(const char* text) {
  return DecodeTerminated<[](size_t k) { return k % 5; }, [](size_t x) { return x + 238; }>(text);
}
YSV_EXPORT const char16_t* YSVDecode5(const char* text) {
  return DecodeTerminated<[](size_t k) { return k / 5; }, [](size_t x) { return 178 - x; }>(text);
}
YSV_EXPORT const char16_t* YSVDecode6(const char* text) {
  return DecodeTerminated<[](size_t k) { return k + 1; }, [](size_t x) { return x + 1; }>(text);
}
YSV_EXPORT const char16_t* YSVDecode7(const char* text) {
  return DecodeTerminated<[](size_t k) { return 2 * k; }, [](size_t x) { return 72 - x; }>(text);
}
YSV_EXPORT const char16_t* YSVDecode8(const char* text) {
  return DecodeTerminated<[](size_t k) { return k / 2; }, [](size_t x) { return x + 169; }>(text);
}
YSV_EXPORT const char16_t* YSVDecode9(const char* text) {
  return DecodeTerminated<[](size_t k) { return k; }, [](size_t x) { return 255 - x; }>(text);
}
YSV_EXPORT const char16_t* YSVDecode10(const char* text) {
  return DecodeTerminated<[](size_t k) { return k % 15; }, [](size_t x) { return x + 1; }>(text);
}
constexpr auto Position11 = [](size_t k) { return k - 1; };
constexpr auto Map11 = [](size_t x) { return 254 - x; };
YSV_EXPORT const char16_t* YSVDecode11(const char* text) { return DecodeTerminated<Position11, Map11>(text); }
YSV_EXPORT const char16_t* YSVDecode12(const char* text) {
  return DecodeTerminated<[](size_t k) { return k + 3; }, [](size_t x) { return x + 130; }>(text);
}
YSV_EXPORT const char16_t* YSVDecode13(const char* text) {
  return DecodeTerminated<[](size_t k) { return k / 2; }, [](size_t x) { return 255 - x; }>(text);
}

// Zero bytes are ordinary data of the encoding, so this form takes the length from the caller.
YSV_EXPORT const char16_t* YSVDecode11N(const char* text, int32_t length) {
  const bool empty = text == nullptr || length <= 0;
  return Decode<Position11, Map11>(text, empty ? 0 : static_cast<size_t>(length));
}
