// The dialog that adds a Jabber account: JID, password, optional server and port (and whether it
// speaks TLS at once), resource, whether messages from the user's other clients count, and a
// note on where the password is kept.
#pragma once

#include <QDialog>

#include "host/host_texts.h"
#include "host/xmpp/jabber_account.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace lexovar::host {

class JabberAccountDialog : public QDialog {
  Q_OBJECT

 public:
  // `passwordNote` tells where the password goes (the secret store or a file).
  JabberAccountDialog(HostLanguage language, const QString& passwordNote, QWidget* parent = nullptr);

  xmpp::JabberAccount Account() const;
  QString Password() const;

 private:
  QLineEdit* FJid;
  QLineEdit* FPassword;
  QLineEdit* FServer;
  QSpinBox* FPort;
  QLineEdit* FResource;
  QCheckBox* FDirectTls;
  QCheckBox* FCountOtherClients;
};

}  // namespace lexovar::host
