// Where a Jabber account's password is kept: the desktop's secret service through libsecret when
// a session bus is there to reach one, else PROFILE/host/jabber-passwords, readable only by the
// user (mode 0600). Never in the accounts file, never in a log.
#pragma once

#include <optional>
#include <string>

namespace lexovar::xmpp {

class PasswordStore {
 public:
  explicit PasswordStore(std::string profileHostFolder);

  // Keeps the password under the normalized JID; throws std::runtime_error when neither place
  // takes it.
  void Store(const std::string& jid, const std::string& password) const;
  std::optional<std::string> Find(const std::string& jid) const;
  void Forget(const std::string& jid) const;
  // For the account dialog: where passwords go on this desktop.
  bool UsesSecretService() const;

 private:
  std::optional<std::string> FindExactly(const std::string& jid) const;
  void ForgetExactly(const std::string& jid) const;
  void RemoveFromFile(const std::string& jid) const;

  std::string FFile;
};

}  // namespace lexovar::xmpp
