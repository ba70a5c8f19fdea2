// The dialog that adds a Jabber account: JID, password, optional server and port (and whether it
// speaks TLS at once), resource, whether messages from the user's other clients count, and a
// note on where the password is kept.
#include "host/jabber_account_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "host/identity_dialog.h"
#include "host/window_texts.h"

namespace lexovar::host {

// Every widget has the dialog as parent, so Qt deletes them with it. The two check boxes carry
// their own captions and so take whole form rows.
JabberAccountDialog::JabberAccountDialog(HostLanguage language, const QString& passwordNote, QWidget* parent)
    : QDialog(parent),
      FJid(new QLineEdit(this)),
      FPassword(new QLineEdit(this)),
      FServer(new QLineEdit(this)),
      FPort(new QSpinBox(this)),
      FResource(new QLineEdit(this)),
      FDirectTls(new QCheckBox(WindowText(language, HostTextId::DirectTls), this)),
      FCountOtherClients(new QCheckBox(WindowText(language, HostTextId::CountOtherClients), this)) {
  setObjectName("jabberAccountDialog");
  setWindowTitle(DialogTitle(language, HostTextId::AddJabberAccount));
  FJid->setObjectName("jidEdit");
  FPassword->setObjectName("passwordEdit");
  FPassword->setEchoMode(QLineEdit::Password);
  FServer->setObjectName("serverEdit");
  FPort->setObjectName("portBox");
  // Port 0 shows as "—" through the special-value text and reaches Account unchanged as 0; the
  // range caps at 65535.
  FPort->setRange(0, 65535);
  FPort->setSpecialValueText("—");  // 0: the standard port
  FResource->setObjectName("resourceEdit");
  FDirectTls->setObjectName("directTlsBox");
  FCountOtherClients->setObjectName("countOtherClientsBox");
  // An empty resource shows the "random for each session" hint and is passed on as an empty
  // string.
  FResource->setPlaceholderText(WindowText(language, HostTextId::ResourcePlaceholder));
  auto* note = new QLabel(passwordNote, this);
  note->setObjectName("passwordNote");
  note->setWordWrap(true);
  auto* form = new QFormLayout(this);
  form->addRow(WindowText(language, HostTextId::Jid), FJid);
  form->addRow(WindowText(language, HostTextId::Password), FPassword);
  // The password note gets a whole row of its own, directly under the password, and wraps because
  // its file path may be long.
  form->addRow(note);
  form->addRow(WindowText(language, HostTextId::Server), FServer);
  form->addRow(WindowText(language, HostTextId::Port), FPort);
  form->addRow(FDirectTls);
  form->addRow(WindowText(language, HostTextId::Resource), FResource);
  form->addRow(FCountOtherClients);
  auto* buttons = AddOkCancelRow(*this, *form, language);
  // OK needs a JID that LooksLikeJid accepts after trimming and a non-empty password. The password
  // is not trimmed, so a password of spaces still enables OK.
  auto updateOk = [this, buttons] {
    buttons->button(QDialogButtonBox::Ok)->setEnabled(xmpp::LooksLikeJid(FJid->text().trimmed().toStdString()) &&
                                                      !FPassword->text().isEmpty());
  };
  connect(FJid, &QLineEdit::textChanged, this, updateOk);
  connect(FPassword, &QLineEdit::textChanged, this, updateOk);
  updateOk();
}

// Builds the account from the fields: the JID is reduced by BareJid, server and resource are
// trimmed, the port is taken as shown. The password is not part of it and is read separately
// through Password.
xmpp::JabberAccount JabberAccountDialog::Account() const {
  xmpp::JabberAccount account;
  account.jid = xmpp::BareJid(FJid->text().trimmed().toStdString());
  account.server = FServer->text().trimmed().toStdString();
  account.port = FPort->value();
  account.resource = FResource->text().trimmed().toStdString();
  account.directTls = FDirectTls->isChecked();
  account.countOtherClients = FCountOtherClients->isChecked();
  return account;
}

// Returned untrimmed: leading and trailing spaces belong to the password.
QString JabberAccountDialog::Password() const { return FPassword->text(); }

}  // namespace lexovar::host
