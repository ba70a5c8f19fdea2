// The message-text decoder library (ysv.so), loaded for one history-file import run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dynamic_library.h"

namespace lexovar {

class TDecoderLibrary {
 public:
  // Loads the library and binds YSVDecode11N, or YSVDecode11 when it lacks that export.
  // False when the library cannot be loaded.
  bool Load(const std::string& path);
  bool IsLoaded() const { return FLibrary.IsLoaded(); }
  // After this no call reaches the library: texts decode as empty.
  void Release();
  // The UTF-16 text of an encoded message (with the decoder's trailing space). The whole text is
  // decoded when the library takes a length; with the zero-terminated export it ends at the first
  // zero byte. Empty when the library is not loaded or has neither export.
  std::u16string DecodeMessageText(std::string_view encodedText);

 private:
  using DecodeWithLength = const char16_t* (*)(const char* text, int32_t length);
  using DecodeZeroTerminated = const char16_t* (*)(const char* text);

  DynamicLibrary FLibrary;
  DecodeWithLength FDecodeWithLength = nullptr;
  DecodeZeroTerminated FDecodeZeroTerminated = nullptr;
  std::string FTerminatedText;
};

}  // namespace lexovar
