// The message-text decoder library (ysv.so), loaded for one history-file import run.
#include "plugin/import/decoder_library.h"

#include <cstdint>

namespace lexovar {

namespace {

std::u16string CopyDecoded(const char16_t* decoded) { return decoded ? std::u16string(decoded) : std::u16string(); }

}  // namespace

bool TDecoderLibrary::Load(const std::string& path) {
  Release();
  if (!FLibrary.Load(path)) return false;
  FDecodeWithLength = reinterpret_cast<DecodeWithLength>(FLibrary.Symbol("YSVDecode11N"));
  if (!FDecodeWithLength) FDecodeZeroTerminated = reinterpret_cast<DecodeZeroTerminated>(FLibrary.Symbol("YSVDecode11"));
  return true;
}

void TDecoderLibrary::Release() {
  FDecodeWithLength = nullptr;
  FDecodeZeroTerminated = nullptr;
  FLibrary.Release();
}

std::u16string TDecoderLibrary::DecodeMessageText(std::string_view encodedText) {
  if (FDecodeWithLength) {
    // A message text of a history file holds at most 65,535 bytes; nothing longer is decoded.
    if (encodedText.size() > INT32_MAX) return {};
    return CopyDecoded(FDecodeWithLength(encodedText.data(), static_cast<int32_t>(encodedText.size())));
  }
  if (!FDecodeZeroTerminated) return {};
  FTerminatedText.assign(encodedText);
  return CopyDecoded(FDecodeZeroTerminated(FTerminatedText.c_str()));
}

}  // namespace lexovar
