// Asks for an account (protocol, id, name) or a contact (id, name).
#include "host/identity_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "host/accounts.h"
#include "host/window_texts.h"

namespace lexovar::host {

// Account gets a protocol box and account labels; Contact gets neither, leaving FProtocol null,
// which SetValues and Protocol check. The title always says "Add", even when SetValues later fills
// an existing entry.
IdentityDialog::IdentityDialog(Kind kind, HostLanguage language, QWidget* parent)
    : QDialog(parent), FId(new QLineEdit(this)), FName(new QLineEdit(this)) {
  setObjectName(kind == Kind::Account ? "accountDialog" : "contactDialog");
  auto* form = new QFormLayout(this);
  const bool account = kind == Kind::Account;
  setWindowTitle(DialogTitle(language, account ? HostTextId::AddAccount : HostTextId::AddContact));
  if (account) {
    FProtocol = new QComboBox(this);
    FProtocol->setObjectName("protocolBox");
    // The box holds the display names in ProtocolDisplayNames' order; SetValues later selects one
    // by matching its text.
    for (const auto& name : ProtocolDisplayNames()) FProtocol->addItem(ToQString(name));
    form->addRow(WindowText(language, HostTextId::Protocol), FProtocol);
  }
  FId->setObjectName("idEdit");
  FName->setObjectName("nameEdit");
  form->addRow(WindowText(language, account ? HostTextId::AccountId : HostTextId::ContactId), FId);
  form->addRow(WindowText(language, account ? HostTextId::AccountName : HostTextId::ContactName), FName);
  // The OK/Cancel row goes in after the fields, so it is the form's last row.
  auto* buttons = AddOkCancelRow(*this, *form, language);
  // An id is what the messenger addresses: without one there is nothing to keep.
  auto updateOk = [this, buttons] { buttons->button(QDialogButtonBox::Ok)->setEnabled(!Id().isEmpty()); };
  connect(FId, &QLineEdit::textChanged, this, updateOk);
  // Run once now so OK starts disabled for the empty id; SetValues' setText on the id then fires
  // textChanged and re-evaluates it.
  updateOk();
}

QDialogButtonBox* AddOkCancelRow(QDialog& dialog, QFormLayout& form, HostLanguage language) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(WindowText(language, HostTextId::Ok));
  buttons->button(QDialogButtonBox::Cancel)->setText(WindowText(language, HostTextId::Cancel));
  form.addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return buttons;
}

// setCurrentText on a non-editable combo box selects only an item with that exact text, so an
// unknown protocol leaves the first item selected.
void IdentityDialog::SetValues(const QString& protocol, const QString& id, const QString& name) {
  if (FProtocol != nullptr) FProtocol->setCurrentText(protocol);
  FId->setText(id);
  FName->setText(name);
}

QString IdentityDialog::Protocol() const { return FProtocol != nullptr ? FProtocol->currentText() : QString(); }
// Trimmed, so an id of only spaces counts as empty, keeps OK disabled and is never returned with
// its padding: "  bob " gives "bob".
QString IdentityDialog::Id() const { return FId->text().trimmed(); }
QString IdentityDialog::Name() const { return FName->text().trimmed(); }

}  // namespace lexovar::host
