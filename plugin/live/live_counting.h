// The core entry of the messenger plug-ins (libpurple, WeeChat): they link the core rather than
// host the plug-in, and count the messages their user sends through this one class. The core
// does the cleaning, counting, settings, saving and ledger as the plug-in does; a front end
// only hands messages over and decides when to save.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "plugin/settings/settings.h"

namespace lexovar {

struct TSentMessage {
  std::u16string Protocol;     // a name of the protocol table: "Jabber", "Google Talk", "IRC", "Discord", "Mail.ru Agent", …
  std::u16string AccountId;    // a chat: the partner's id (e.g. bob@example.org, NICK@SERVER); a conference: empty
  std::u16string AccountName;  // a chat: the partner's shown name (alias); a conference: the room's name
  bool Conference = false;
  std::int64_t UnixTime = 0;   // when it was sent (dates it in the timeline)
  std::u16string Text;         // plain text, markup already taken out
};

// A profile's counting for a front end that links the core instead of hosting the plug-in. The
// stores are the process's: one object at a time per process (a second one throws).
class TLiveCounting {
 public:
  // profileFolder: the profile root (the plug-in's files are in PROFILE/Plugins/LexovarII/). Reads the
  // settings as the plug-in does (the profile's options record), loads the stores, takes part in the
  // profile sharing (flock, others' saves read again). Throws EPluginError when the profile cannot be used.
  explicit TLiveCounting(const std::string& profileFolder);
  ~TLiveCounting();                          // saves what is unsaved; never throws
  TLiveCounting(const TLiveCounting&) = delete;
  TLiveCounting& operator=(const TLiveCounting&) = delete;

  bool Count(const TSentMessage& message);   // same cleaning and counting as the plug-in's message 17/44; never throws (failures go to the profile's Errors.log); false when nothing was counted
  void Save();                               // autosave/quit save, under the profile lock; never throws
  void ReadOthersSaves();                    // read what other programs saved (call on a timer)
  int AutoSaveSeconds() const;               // from the settings; 0 means no autosave
  static std::string DefaultProfileFolder(); // the profile the front door opens when none is named

  // The account a message counts into, as queries name it: "PROTOCOL/KEY".
  static std::u16string AccountName(const TSentMessage& message);
  // The plug-in's folder of the profile (ends with "/").
  const std::string& PluginFolder() const;
  // The settings and patterns in force (as read at the start).
  const TSettings& Settings() const;
  const TPatternList* Patterns() const;

 private:
  struct TState;
  std::unique_ptr<TState> FState;
};

}  // namespace lexovar
