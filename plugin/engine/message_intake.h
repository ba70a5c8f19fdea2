// The counting of a message that the user sent: message 17 (chat) or 44 (conference).
#pragma once

#include "plugin/engine/text_cleaner.h"
#include "plugin/host_api.h"
#include "plugin/settings/settings.h"

namespace lexovar {

// CountMessage of the plug-in object. Message 17 counts into the account
// AccountId " - " AccountName of the record's protocol (nothing for "None" or a protocol that the
// table lacks, which the protocol lookup logs); message 44 counts into the conference's name under
// protocol 6. Every word also counts into `_total`. Other message numbers count nothing. The
// account's live-counting start is noted in the import ledger when it has none.
//
// It throws and does not log: a cleaning failure (EPluginError) leaves before anything of the
// message is counted or any entry is created, and the caller, which keeps every exception away
// from the host, writes it to the error log. A message 17 without its record throws as well.
void CountMessage(const THostMessage& message, TTextCleaner& cleaner, const TSettings& settings,
                  const TPatternList* patterns);

}  // namespace lexovar
