// What the insights window and its comparison page share: text between the core and Qt, the
// read-only tables, and the protocol and account choosers filled from the store.
#pragma once

#include <string_view>

#include <QString>

class QComboBox;
class QTableWidget;
class QWidget;

namespace lexovar {

QString ToQString(std::u16string_view text);
// A view of the QString's text, valid while it lives unchanged.
std::u16string_view TextOf(const QString& text);

// A read-only table that selects whole rows, one at a time.
QTableWidget* MakeTable(QWidget* parent, const char* name, int columns);

// The protocols that have a store, none chosen.
void FillProtocols(QComboBox* protocols);
// The accounts of the protocol chosen in `protocols`, none chosen; empty when none is.
void FillAccounts(const QComboBox* protocols, QComboBox* accounts);

}  // namespace lexovar
