// What the fault tests hand a plug-in in a host harness: store file lines, texts that make
// patterns backtrack, and history files sound or damaged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/host_harness.h"

namespace lexovar::test {

// `count` lines "Word<n>=<n>\r\n", in the store's order.
std::u16string ManyEntries(size_t count);

// A long run of "a" that a final character keeps from matching: the text on which patterns
// with nested repetition backtrack without end.
std::u16string CatastrophicText();

// A history file's header: magic, 41 bytes, then the identifier and the name with their lengths.
std::string HistoryHeader(std::string_view identifier, std::string_view name);
// A message record with the given fields as raw bytes: the tag's length field, the tag, the
// text's length field (2 or 4 bytes) and the encoded text.
std::string HistoryRecord(std::string_view tagLengthField, std::string_view tag, std::string_view textLengthField,
                          std::string_view encodedText, bool own = true);
// A sound own record holding `utf8`, encoded for the decoder.
std::string OwnHistoryRecord(std::string_view utf8);
// A folder with one sound history file, "InfICQ_111.ysv" of account "111 - Anna", holding the
// own message "imported words"; returns the folder.
std::string WriteSoundHistoryFolder(const std::string& folder);

}  // namespace lexovar::test
