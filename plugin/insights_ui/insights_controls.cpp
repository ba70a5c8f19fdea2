// What the insights window and its comparison page share.
#include "plugin/insights_ui/insights_controls.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTableWidget>

#include "plugin/store/protocols.h"
#include "plugin/store/word_store.h"

namespace lexovar {

// Builds the QString from the view's explicit length, so the text need not end with a null
// character.
QString ToQString(std::u16string_view text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

std::u16string_view TextOf(const QString& text) {
  // The view points straight into the QString's own UTF-16 buffer and nothing is copied; its size
  // counts UTF-16 code units, not characters.
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

QTableWidget* MakeTable(QWidget* parent, const char* name, int columns) {
  auto* table = new QTableWidget(parent);
  table->setObjectName(QString::fromLatin1(name));
  table->setColumnCount(columns);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->verticalHeader()->hide();
  table->horizontalHeader()->setStretchLastSection(true);
  return table;
}

void FillProtocols(QComboBox* protocols) {
  protocols->clear();
  // Only protocols whose store slot is non-null get an entry, so a combo index is not a protocol
  // number; FillAccounts maps the chosen name back with ProtocolNumber.
  for (int protocol = 0; protocol < ProtocolCount; ++protocol)
    if (ProtocolStores()[static_cast<size_t>(protocol)] != nullptr)
      protocols->addItem(ToQString(ProtocolName(static_cast<uint8_t>(protocol))));
  // Nothing is chosen until the user or a caller sets an index.
  protocols->setCurrentIndex(-1);
}

void FillAccounts(const QComboBox* protocols, QComboBox* accounts) {
  accounts->clear();
  // With no protocol chosen the account list stays empty.
  if (protocols->currentIndex() < 0) return;
  const AccountTable* table = ProtocolStores()[ProtocolNumber(TextOf(protocols->currentText()))].get();
  if (table == nullptr) return;
  // Accounts appear in the table's own iteration order, one entry per key.
  for (const auto& [key, words] : *table) accounts->addItem(ToQString(key));
  accounts->setCurrentIndex(-1);
}

}  // namespace lexovar
