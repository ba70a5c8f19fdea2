// A decoder library of the older kind: YSVDecode11 only, which stops at the first zero byte.
// Lets the tests see the plug-in fall back to it. ASCII texts only; enough for the tests.
#include <string>

extern "C" __attribute__((visibility("default"))) const char16_t* YSVDecode11(const char* text) {
  static std::u16string decoded;
  decoded.clear();
  for (unsigned position = 1; text[position - 1] != '\0'; ++position) {
    decoded += static_cast<char16_t>((255u - static_cast<unsigned char>(text[position - 1]) - position) & 0xFF);
  }
  decoded += u' ';
  return decoded.c_str();
}
