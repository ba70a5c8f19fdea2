// The two protocol tables: display names to protocol numbers (whose names are also the store's
// folder names) and history-file name prefixes to protocol numbers; and the file-name rule of
// account keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lexovar {

// The number stored under the display name (exact, case-sensitive match). A name that the table
// lacks is written to the error log as "Using the unsupported protocol "name"" and gives 0.
uint8_t ProtocolNumber(std::u16string_view name);
// Protocols of the accounts that chat exports fill.
inline constexpr uint8_t ConferenceProtocol = 6;
inline constexpr uint8_t TelegramProtocol = 9;
inline constexpr uint8_t WhatsAppProtocol = 10;
inline constexpr uint8_t DiscordProtocol = 11;
inline constexpr uint8_t FacebookMessengerProtocol = 12;
inline constexpr uint8_t InstagramProtocol = 13;
inline constexpr uint8_t SignalProtocol = 14;
inline constexpr uint8_t SlackProtocol = 15;
// Where a messenger plug-in counts a protocol that has no number of its own; its account keys name
// that protocol, so that accounts of different protocols stay apart.
inline constexpr uint8_t OtherProtocol = 28;
// The display name of a protocol number below ProtocolCount ("Mail.ru Agent" for 4); throws
// std::out_of_range for any other number.
std::u16string ProtocolName(uint8_t protocol);
// The protocol of a history file whose name begins with the lower-case prefix ("jabberqip",
// "inficq", "jabber", "mra"); 0 for any other prefix.
uint8_t ProtocolFromFilePrefix(std::u16string_view lowerCasePrefix);
// The text without the characters that file names cannot hold: \ / : * ? " < > | and the control
// characters U+0000 to U+001F; letters of every script stay. A name that is left empty, or that
// lost characters and holds some that the 8-bit code page lacks, is followed by FileNameDigest of
// the whole name, so that it collides with no other. A key whose store
// file name would pass the bytes a file name may hold is shortened as FittingFileName shortens
// that name, so that an account keeps one name, in memory and on disk, across save and load.
std::u16string StripFileNameChars(std::u16string_view text);
// The key of a chat account: identifier, " - ", name.
std::u16string ChatAccountKey(std::u16string_view identifier, std::u16string_view name);
// What follows an account key in its store file's name.
inline constexpr std::string_view StoreFileExtension = ".dat";

}  // namespace lexovar
