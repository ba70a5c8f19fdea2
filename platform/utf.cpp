// UTF-8 <-> UTF-16.
#include "platform/utf.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace lexovar {

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

// One character decoded at the front of a byte sequence. On ill-formed input `length` is the
// length of the longest prefix that could start a well-formed sequence (at least 1), which is
// what one replacement character stands for.
struct Decoded {
  char32_t codePoint;
  size_t length;
  bool wellFormed;
};

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The well-formed byte sequences of the Unicode standard: the second byte's range depends on the
// first (this is what rules out overlongs, surrogates and code points above U+10FFFF).
Decoded DecodeOne(const unsigned char* bytes, size_t available) {
  const unsigned char lead = bytes[0];
  if (lead < 0x80) return {lead, 1, true};
  size_t length;
  unsigned char low = 0x80, high = 0xBF;
  char32_t codePoint;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {ReplacementCharacter, 1, false};
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= available) return {ReplacementCharacter, i, false};
    const unsigned char byte = bytes[i];
    const bool inRange = i == 1 ? (byte >= low && byte <= high) : IsContinuation(byte);
    if (!inRange) return {ReplacementCharacter, i, false};
    codePoint = (codePoint << 6) | (byte & 0x3F);
  }
  return {codePoint, length, true};
}

char16_t* PutCodePoint(char32_t codePoint, char16_t* target) {
  if (codePoint < 0x10000) {
    *target++ = static_cast<char16_t>(codePoint);
    return target;
  }
  codePoint -= 0x10000;
  *target++ = static_cast<char16_t>(0xD800 + (codePoint >> 10));
  *target++ = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
  return target;
}

// The number of ASCII bytes at the front of a range, eight at a time while it can.
size_t AsciiPrefix(const unsigned char* bytes, size_t size) {
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t block;
    std::memcpy(&block, bytes + i, 8);
    if ((block & 0x8080808080808080ULL) != 0) break;
  }
  while (i < size && bytes[i] < 0x80) ++i;
  return i;
}

// Decodes `bytes` onto the end of `out`; ill-formed sequences stop the decoding or, when
// `replace` is set, become U+FFFD each (false in both cases). Unless `final`, a character that the end of `bytes` cuts
// short is left for the caller to decode with what follows; `decoded` tells how many bytes were
// used. No sequence gives more units than it has bytes, so the text is written into room of the
// input's size and cut to length at the end.
bool Decode(std::string_view bytes, bool replace, bool final, std::u16string& out, size_t& decoded) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  const size_t before = out.size();
  out.resize(before + size);
  char16_t* target = out.data() + before;
  size_t i = 0;
  bool wellFormed = true;
  while (i < size) {
    if (data[i] < 0x80) {
      const size_t end = i + AsciiPrefix(data + i, size - i);
      target = std::copy(data + i, data + end, target);
      i = end;
    }
    // ASCII mixed with two-byte characters (Cyrillic, accented Latin), most of what is not ASCII
    // here, without a branch that words switching between them would mispredict.
    for (; i + 1 < size; ++target) {
      const unsigned lead = data[i];
      const unsigned next = data[i + 1];
      const bool ascii = lead < 0x80;
      const bool twoBytes = lead - 0xC2 <= 0xDF - 0xC2 && IsContinuation(static_cast<unsigned char>(next));
      if (!ascii && !twoBytes) break;
      *target = static_cast<char16_t>(ascii ? lead : (lead & 0x1F) << 6 | (next & 0x3F));
      i += ascii ? 1 : 2;
    }
    if (i == size) break;
    if (data[i] < 0x80) continue;
    const Decoded one = DecodeOne(data + i, size - i);
    // Cut short by the end: the bytes that follow decide what it is.
    if (!one.wellFormed && !final && i + one.length == size) break;
    if (!one.wellFormed) wellFormed = false;
    if (!one.wellFormed && !replace) break;
    target = PutCodePoint(one.codePoint, target);
    i += one.length;
  }
  out.resize(static_cast<size_t>(target - out.data()));
  decoded = i;
  return wellFormed;
}

}  // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view bytes) {
  std::u16string result;
  size_t decoded = 0;
  if (!Decode(bytes, false, true, result, decoded)) return std::nullopt;
  return result;
}

std::u16string Utf8ToUtf16OrEmpty(std::string_view bytes) { return Utf8ToUtf16(bytes).value_or(std::u16string()); }

std::u16string Utf8ToUtf16Replacing(std::string_view bytes) {
  std::u16string result;
  AppendUtf8ToUtf16Replacing(bytes, true, result);
  return result;
}

std::u16string WideToUtf16(std::wstring_view text) {
  std::u16string result(text.size() * 2, u'\0');
  char16_t* end = result.data();
  for (wchar_t unit : text) {
    const auto codePoint = static_cast<char32_t>(unit);
    const bool character = codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
    end = PutCodePoint(character ? codePoint : ReplacementCharacter, end);
  }
  result.resize(static_cast<size_t>(end - result.data()));
  return result;
}

bool IsWellFormedUtf8(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  for (size_t i = 0; i < size;) {
    if (data[i] < 0x80) {
      ++i;
      continue;
    }
    // Two-byte characters (Cyrillic, accented Latin) are most of what is not ASCII here.
    if (data[i] >= 0xC2 && data[i] <= 0xDF && i + 1 < size && IsContinuation(data[i + 1])) {
      i += 2;
      continue;
    }
    const Decoded one = DecodeOne(data + i, size - i);
    if (!one.wellFormed) return false;
    i += one.length;
  }
  return true;
}

bool AppendUtf8ToUtf16(std::string_view bytes, std::u16string& out) {
  size_t decoded = 0;
  return Decode(bytes, true, true, out, decoded);
}

size_t AppendUtf8ToUtf16Replacing(std::string_view bytes, bool final, std::u16string& out) {
  size_t decoded = 0;
  Decode(bytes, true, final, out, decoded);
  return decoded;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string result;
  AppendUtf8(text, result);
  return result;
}

void AppendUtf8(std::u16string_view text, std::string& out) {
  // Room for the longest outcome (three bytes a unit), written through a pointer and cut to
  // length at the end: a push_back per byte costs more than the conversion itself.
  const size_t before = out.size();
  out.resize(before + 3 * text.size());
  char* target = out.data() + before;
  const size_t size = text.size();
  for (size_t i = 0; i < size; ++i) {
    char32_t codePoint = text[i];
    if (codePoint < 0x80) {
      *target++ = static_cast<char>(codePoint);
      continue;
    }
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
      const bool pair = codePoint <= 0xDBFF && i + 1 < size && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
      codePoint = pair ? 0x10000 + ((codePoint - 0xD800) << 10) + (text[++i] - 0xDC00) : ReplacementCharacter;
    }
    if (codePoint < 0x800) {
      *target++ = static_cast<char>(0xC0 | (codePoint >> 6));
    } else if (codePoint < 0x10000) {
      *target++ = static_cast<char>(0xE0 | (codePoint >> 12));
      *target++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    } else {
      *target++ = static_cast<char>(0xF0 | (codePoint >> 18));
      *target++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
      *target++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    }
    *target++ = static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  out.resize(static_cast<size_t>(target - out.data()));
}

}  // namespace lexovar
