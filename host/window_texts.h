// The host's texts as the windows show them.
#pragma once

#include <QString>

#include "host/host_texts.h"

namespace lexovar::host {

QString WindowText(HostLanguage language, HostTextId id);
// A menu item's text as the title of the dialog it opens: without its "&" and its "…".
QString DialogTitle(HostLanguage language, HostTextId id);
QString ToQString(std::u16string_view text);
std::u16string FromQString(const QString& text);

}  // namespace lexovar::host
