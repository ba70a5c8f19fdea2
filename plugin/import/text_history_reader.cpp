// The reader of one plain-text history: blocks of lines, each opened by a marker line of 38 hyphens
// and ">-" (a message the user sent) or "<-" (a message received), then a header line.
#include "plugin/import/text_history_reader.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "platform/content_digest.h"
#include "platform/files.h"
#include "platform/text_file.h"
#include "plugin/import/text_lines.h"
#include "plugin/store/protocols.h"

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

// The header line of the text's first contact block, if it has one; nothing either when the walk
// was stopped before one was found.
std::optional<std::u16string> FirstContactHeader(const TLineWalk& walkLines, bool& stopped) {
  TBlockState state;
  std::optional<std::u16string> header;
  stopped = !walkLines([&](std::u16string_view line) {
    if (state.Classify(line) == TLineRole::ContactHeader) header = line;
    return !header;
  }) && !header;
  return header;
}

bool IsUtf16(std::string_view bytes) { return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"); }

// CountTextHistoryLines over a file's bytes given block by block.
class TTextHistoryLineCounter {
 public:
  void Add(std::string_view bytes, bool last) {
    if (FFirst) {
      // The first block holds the whole byte-order mark (blocks are larger).
      FFirst = false;
      FUtf16 = IsUtf16(bytes);
      // In the code page and in UTF-8 a CR or LF byte is always a line break of its own.
      if (!FUtf16 && bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    }
    if (!FUtf16) return FBytes.Add(bytes);
    FText.clear();
    FDecoder.Append(bytes, last, FText);
    FUnits.Add(FText);
  }
  uint64_t Lines() const { return FUtf16 ? FUnits.Lines() : FBytes.Lines(); }

 private:
  bool FFirst = true;
  bool FUtf16 = false;
  TLineCounter<char> FBytes;
  TLineCounter<char16_t> FUnits;
  TTextDecoder FDecoder;
  std::u16string FText;
};

}  // namespace

std::optional<TLocalStamp> TextHistoryHeaderTime(std::u16string_view header) {
  const size_t parenthesis = header.rfind(u'(');
  if (parenthesis == std::u16string_view::npos) return std::nullopt;
  constexpr size_t LongestTime = 24;  // "12:00:00 31/12/2007)" and a little room
  const std::u16string_view time = header.substr(parenthesis + 1, LongestTime);
  std::string ascii;
  for (const char16_t unit : time) {
    if (unit > 0x7F) return std::nullopt;
    ascii += static_cast<char>(unit);
  }
  int hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;
  char close = 0;
  if (std::sscanf(ascii.c_str(), "%2d:%2d:%2d %2d/%2d/%4d%c", &hour, &minute, &second, &day, &month, &year, &close) != 7 ||
      close != ')') {
    return std::nullopt;
  }
  return LocalStamp(year, month, day, hour, minute, second);
}

uint64_t CountTextHistoryLines(std::string_view fileBytes) {
  TTextHistoryLineCounter counter;
  counter.Add(fileBytes, true);
  return counter.Lines();
}

TTextHistoryFile::TTextHistoryFile(std::string path, std::function<bool()> betweenBlocks)
    : FPath(std::move(path)), FBetweenBlocks(std::move(betweenBlocks)) {}

std::optional<uint64_t> TTextHistoryFile::CountLines() const {
  TTextHistoryLineCounter counter;
  const bool read = ReadFileInBlocks(FPath, TextHistoryBlockBytes, [&](std::string_view block, bool last) {
    counter.Add(block, last);
    return last || FBetweenBlocks();
  });
  if (!read) return std::nullopt;
  return counter.Lines();
}

bool TTextHistoryFile::WalkLines(const TOnLine& onLine) const {
  TTextDecoder decoder;
  TLineCutter cutter;
  std::u16string text;
  return ReadFileInBlocks(FPath, TextHistoryBlockBytes, [&](std::string_view block, bool last) {
    text.clear();
    decoder.Append(block, last, text);
    return cutter.Add(text, last, onLine) && (last || FBetweenBlocks());
  });
}

bool ReadTextHistory(const TLineWalk& walkLines, std::u16string_view baseName, ITextHistorySink& sink) {
  bool stopped = false;
  const std::optional<std::u16string> firstHeader = FirstContactHeader(walkLines, stopped);
  if (stopped) return false;
  std::u16string accountKey = ChatAccountKey(baseName, firstHeader ? ContactName(*firstHeader) : std::u16string_view());
  TBlockState state;
  std::u16string ownLine;
  return walkLines([&](std::u16string_view line) {
    switch (state.Classify(line)) {
      case TLineRole::ContactHeader:
        accountKey = ChatAccountKey(baseName, ContactName(line));
        break;
      case TLineRole::OwnMessage:
        ownLine.assign(line);
        ownLine += u' ';
        sink.CountOwnLine(ownLine, accountKey);
        break;
      case TLineRole::OwnHeader:
        sink.OwnBlockStarted(line, accountKey);
        break;
      case TLineRole::Marker:
      case TLineRole::Ignored:
        break;
    }
    return sink.LineRead();
  });
}

bool ReadTextHistory(std::u16string_view text, std::u16string_view baseName, ITextHistorySink& sink) {
  return ReadTextHistory([text](const TOnLine& onLine) { return ForEachLine(text, onLine); }, baseName, sink);
}

std::optional<uint64_t> FirstOwnBlockDigest(const TLineWalk& walkLines) {
  TBlockState state;
  TContentDigest digest;
  bool inOwnBlock = false, ended = false;
  const bool whole = walkLines([&](std::u16string_view line) {
    const TLineRole role = state.Classify(line);
    if (role == TLineRole::OwnHeader) {
      inOwnBlock = true;
      digest.Add(line);
    } else if (role == TLineRole::OwnMessage) {
      digest.Add(std::u16string_view(u"\n"));
      digest.Add(line);
    } else if (inOwnBlock && role == TLineRole::Marker) {
      ended = true;
    }
    return !ended;
  });
  if (!inOwnBlock || (!whole && !ended)) return std::nullopt;
  return digest.Value();
}

}  // namespace lexovar
