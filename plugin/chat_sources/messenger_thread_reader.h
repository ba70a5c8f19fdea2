// The reader of a Facebook Messenger or Instagram thread from "Download your information" in
// JSON: ".../messages/inbox/<thread>/message_1.json", "message_2.json" ... (the newest messages
// first), each with "participants" [{name}], "messages" [{sender_name, timestamp_ms, content,
// type}] and "title". The thread is one chat across its files. Their texts are UTF-8 bytes
// written as \u00XX escapes: a text whose every character is at most U+00FF is taken back to
// those bytes (a text with a higher character was written right). What the export writes for an
// attachment, a reaction or a like is no message of words.
#pragma once

#include <string>
#include <string_view>

#include "plugin/chat_sources/chat_source.h"

namespace lexovar {

// Reads the thread whose first file is `path`, then its next files while they exist.
bool ReadMessengerThread(const std::string& path, IChatSourceSink& sink);
// The thread's file read from memory alone (the fuzz target).
bool ReadMessengerThreadFile(IByteSource& source, std::string_view threadId, IChatSourceSink& sink);
// The opening of a thread's file: "participants" in a JSON object.
bool OpensMessengerThread(std::string_view opening);
// The text repaired as above, in place.
void RepairEscapedUtf8(std::string& text);

}  // namespace lexovar
