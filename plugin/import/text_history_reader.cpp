#include "plugin/import/text_history_reader.h"

#include <optional>

#include "platform/text_file.h"
#include "plugin/import/text_lines.h"

namespace lexovar {

namespace {

constexpr std::u16string_view OwnMarker = u"-------------------------------------->-";
constexpr std::u16string_view OtherMarker = u"--------------------------------------<-";
static_assert(OwnMarker.size() == 40 && OtherMarker.size() == 40);

enum class TLineRole { Marker, ContactHeader, OwnHeader, OwnMessage, Ignored };

// Which block a line belongs to, as the lines of one file come in order.
class TBlockState {
 public:
  TLineRole Classify(std::u16string_view line) {
    if (line == OwnMarker || line == OtherMarker) {
      FOwnSide = line == OwnMarker;
      FHeaderExpected = true;
      return TLineRole::Marker;
    }
    if (FHeaderExpected) {
      FHeaderExpected = false;
      return FOwnSide ? TLineRole::OwnHeader : TLineRole::ContactHeader;
    }
    return FOwnSide ? TLineRole::OwnMessage : TLineRole::Ignored;
  }

 private:
  bool FOwnSide = false;
  bool FHeaderExpected = false;
};

// The contact's name in a header line such as "Contact (12:00:00 1/01/2007)": the part before
// the last "(" less the character before it; the whole line when it holds no "(".
std::u16string_view ContactName(std::u16string_view header) {
  const size_t parenthesis = header.rfind(u'(');
  if (parenthesis == std::u16string_view::npos) return header;
  return header.substr(0, parenthesis == 0 ? 0 : parenthesis - 1);
}

std::u16string AccountKey(std::u16string_view baseName, std::u16string_view contactName) {
  std::u16string key(baseName);
  key += u" - ";
  key += contactName;
  return key;
}

// The header line of the file's first contact block, if it has one.
std::optional<std::u16string_view> FirstContactHeader(std::u16string_view text) {
  TBlockState state;
  std::optional<std::u16string_view> header;
  ForEachLine(text, [&](std::u16string_view line) {
    if (state.Classify(line) == TLineRole::ContactHeader) header = line;
    return !header;
  });
  return header;
}

bool IsUtf16(std::string_view bytes) { return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"); }

}  // namespace

uint64_t CountTextHistoryLines(std::string_view fileBytes) {
  if (IsUtf16(fileBytes)) return CountLines(std::u16string_view(DecodeText(fileBytes)));
  // In the code page and in UTF-8 a CR or LF byte is always a line break of its own.
  if (fileBytes.starts_with("\xEF\xBB\xBF")) fileBytes.remove_prefix(3);
  return CountLines(fileBytes);
}

bool ReadTextHistory(std::u16string_view text, std::u16string_view baseName, ITextHistorySink& sink) {
  const std::optional<std::u16string_view> firstHeader = FirstContactHeader(text);
  std::u16string accountKey = AccountKey(baseName, firstHeader ? ContactName(*firstHeader) : std::u16string_view());
  TBlockState state;
  std::u16string ownLine;
  return ForEachLine(text, [&](std::u16string_view line) {
    switch (state.Classify(line)) {
      case TLineRole::ContactHeader:
        accountKey = AccountKey(baseName, ContactName(line));
        break;
      case TLineRole::OwnMessage:
        ownLine.assign(line);
        ownLine += u' ';
        sink.CountOwnLine(ownLine, accountKey);
        break;
      case TLineRole::Marker:
      case TLineRole::OwnHeader:
      case TLineRole::Ignored:
        break;
    }
    return sink.LineRead();
  });
}

}  // namespace lexovar
