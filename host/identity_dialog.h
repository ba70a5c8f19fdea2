// Asks for an account (protocol, id, name) or a contact (id, name).
#pragma once

#include <QDialog>

#include "host/host_texts.h"

class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QLineEdit;

namespace lexovar::host {

class IdentityDialog : public QDialog {
  Q_OBJECT

 public:
  enum class Kind { Account, Contact };
  IdentityDialog(Kind kind, HostLanguage language, QWidget* parent);

  void SetValues(const QString& protocol, const QString& id, const QString& name);
  QString Protocol() const;
  QString Id() const;
  QString Name() const;

 private:
  QComboBox* FProtocol = nullptr;  // accounts only
  QLineEdit* FId;
  QLineEdit* FName;
};

// OK and Cancel in the host's language as the last row of a dialog's form; OK accepts.
QDialogButtonBox* AddOkCancelRow(QDialog& dialog, QFormLayout& form, HostLanguage language);

}  // namespace lexovar::host
