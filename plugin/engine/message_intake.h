// The counting of a message that the user sent: message 17 (chat) or 44 (conference).
#pragma once

#include <optional>
#include <string_view>

#include "plugin/engine/text_cleaner.h"
#include "plugin/host_api.h"
#include "plugin/settings/settings.h"
#include "plugin/timeline/calendar.h"

namespace lexovar {

// A message that the user sent, as every front end hands it over: the plug-in's host through
// message 17 or 44, the messenger plug-ins through the core entry (plugin/live).
struct TSentText {
  bool Conference = false;
  std::u16string_view ProtoName;    // a chat's protocol, a name of the protocol table
  std::u16string_view AccountId;    // a chat: the partner's id
  std::u16string_view AccountName;  // a chat: the partner's shown name; a conference: its name
  std::optional<WallClockSeconds> Sent;  // when it was sent; none: now
  std::u16string_view Text;
};

// The one counting road of a sent message. A chat counts into the account
// AccountId " - " AccountName of its protocol (nothing for "None" or a protocol that the table
// lacks, which the protocol lookup logs); a conference counts into its name under protocol 6.
// Every word also counts into `_total`, dated Sent. The account's live-counting start is noted
// in the import ledger when it has none. Gives the number of words counted.
//
// It throws and does not log: a cleaning failure (EPluginError) leaves before anything of the
// message is counted or any entry is created; the caller writes it to the error log.
size_t CountSentText(const TSentText& sent, TTextCleaner& cleaner, const TSettings& settings,
                     const TPatternList* patterns);

// CountMessage of the plug-in object: message 17 (a chat) or 44 (a conference) through
// CountSentText, dated now. Other message numbers count nothing. It throws as CountSentText, and
// for a message 17 without its record; the caller keeps every exception away from the host.
void CountMessage(const THostMessage& message, TTextCleaner& cleaner, const TSettings& settings,
                  const TPatternList* patterns);

}  // namespace lexovar
