// The reader of one binary history file, read in blocks: magic "YSV", two header texts that make
// the account key, then message records up to the end of the file. Integers are big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "plugin/chat_sources/byte_source.h"

namespace lexovar {

// A history file that fails one of the reader's checks; the message names the byte position.
class EDamagedHistoryFile : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the reader hands on, record by record.
class IHistoryFileSink {
 public:
  // A record whose direction byte is nonzero (a message the user sent): its encoded text exactly
  // as the file holds it, zero bytes included.
  virtual void CountOwnMessage(std::string_view encodedText, std::u16string_view accountKey, uint8_t protocol) = 0;
  // The file's account key, once, after its header and before its first record.
  virtual void HeaderRead(std::u16string_view accountKey) = 0;
  // Called after every record with the position after it and the record's bytes as the file holds
  // them (what tells one file's records from another's); false stops the reading (cancelled).
  virtual bool RecordRead(uint64_t position, std::string_view record) = 0;

 protected:
  ~IHistoryFileSink() = default;
};

// The longest header text a sound file holds; a longer one makes the file damaged.
inline constexpr uint64_t MaxHeaderTextBytes = 3000;
inline constexpr uint64_t MaxTagBytes = 8;

// How much of a history file is read at a time. A record is at most about 64 KB (its text length
// is 2 bytes, or 4 whose first two are zero), so memory holds a block and at most one record
// beyond it, whatever the file's size, and the sink hears of a record at least every 64 KB (the
// place for a cancel check). Small blocks keep the reader's memory below what one length field
// can claim, so that no allocation follows a damaged length.
inline constexpr size_t HistoryFileBlockBytes = size_t{1} << 14;

// Reads a history file from `source` (protocol nonzero), in blocks of `blockBytes`. True when the
// end was reached, false when the sink cancelled. Throws EDamagedHistoryFile on wrong magic, a
// tag over 8 bytes, a header text over 3000 bytes or a record field or text running past the end;
// the records before it have been handed on. A file that ends inside its header completes without
// records. A text handed to the sink is valid during that call. A source that fails throws its
// own error.
bool ReadHistoryFile(IByteSource& source, uint8_t protocol, IHistoryFileSink& sink,
                     size_t blockBytes = HistoryFileBlockBytes);
// The same over a file held in memory.
bool ReadHistoryFile(std::string_view file, uint8_t protocol, IHistoryFileSink& sink);


}  // namespace lexovar
