// What chat apps write into a message's text that is no word of its sender: mentions of people
// and channels, custom emoji codes, links.
#pragma once

#include <string>

namespace lexovar {

// Erases, in UTF-8 text: "<...>" markup (Slack's <@U1>, <#C1|name>, <http://a|label>, Discord's
// <@1>, <:name:1>), ":name:" emoji codes, links (http://, https://, www.) and "@name" mentions
// up to the next space.
void EraseChatMarkup(std::string& text);

}  // namespace lexovar
