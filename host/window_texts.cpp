// The host's texts as the windows show them.
#include "host/window_texts.h"

namespace lexovar::host {

QString WindowText(HostLanguage language, HostTextId id) { return QString::fromUtf16(HostText(language, id)); }

QString DialogTitle(HostLanguage language, HostTextId id) {
  // Removes every "&" mnemonic mark and then one trailing ellipsis, e.g. "&Import…" becomes
  // "Import".
  QString title = WindowText(language, id).remove(u'&');
  if (title.endsWith(u'…')) title.chop(1);
  return title;
}

QString ToQString(std::u16string_view text) {
  // The size is passed explicitly, so the text needs no terminating NUL.
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string FromQString(const QString& text) { return text.toStdU16String(); }

}  // namespace lexovar::host
