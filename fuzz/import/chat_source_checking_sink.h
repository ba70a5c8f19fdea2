// What every chat source reader promises its sink, whatever the bytes: chats open and close in
// pairs (the close naming the chat opened), and every message arrives inside an open chat.
#pragma once

#include <string>

#include "fuzz/fuzz_require.h"
#include "plugin/chat_sources/chat_source.h"

namespace lexovar::fuzz {

class TChatSourceCheckingSink : public IChatSourceSink {
 public:
  void ChatStarted(const TSourceChat& chat) override {
    Require(!FInChat);
    FInChat = true;
    FChatId = chat.Id;
  }
  void MessageRead(const TSourceMessage&) override { Require(FInChat); }
  void ChatFinished(const TSourceChat& chat) override {
    Require(FInChat && chat.Id == FChatId);
    FInChat = false;
  }
  bool Progress(uint64_t) override { return true; }
  // Some chats passed over, as the import's first pass does, so that the readers' skipping is
  // fuzzed too.
  bool SkipsMessagesOf(const TSourceChat& chat) const override { return chat.Id.size() % 2 == 1; }
  // And some senders' messages needed only in part, as the counting needs the others'.
  bool NeedsWholeMessagesOf(std::string_view senderId, std::string_view) const override { return senderId.size() % 2 == 0; }

 private:
  bool FInChat = false;
  std::string FChatId;
};

}  // namespace lexovar::fuzz
