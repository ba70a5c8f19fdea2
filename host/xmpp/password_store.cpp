// Where a Jabber account's password is kept.
#include "host/xmpp/password_store.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include <libsecret/secret.h>

#include "platform/record_lines.h"
#include "platform/text_escapes.h"
#include "host/xmpp/jabber_account.h"
#include "platform/files.h"
#include "platform/open_file.h"
#include "platform/utf.h"

namespace lexovar::xmpp {

namespace {

const SecretSchema* Schema() {
  static const SecretSchema schema = {"org.lexovar.host.Jabber",
                                      SECRET_SCHEMA_NONE,
                                      {{"jid", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// Without a session bus libsecret would try to start one and wait: a headless run never asks it.
bool SessionBusPresent() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address != nullptr && *address != '\0';
}

using PasswordMap = std::map<std::string, std::string>;

PasswordMap ReadPasswordFile(const std::string& path) {
  PasswordMap passwords;
  ReadRecordFile(path, [&](std::string_view line) {
    const auto fields = ReadEscapedFields(line, 3);
    passwords[Utf16ToUtf8(fields[1])] = Utf16ToUtf8(fields[2]);
  });
  return passwords;
}

// Atomic like the host's other files, but created readable by the user alone, in a folder only
// the user can enter, before a byte of the secret is written.
void WritePasswordFile(const std::string& path, const PasswordMap& passwords) {
  std::string out = "# Lexovar host: Jabber passwords, for this user's eyes only\n";
  for (const auto& [jid, password] : passwords) {
    out += EscapedRecord("password", {Utf8ToUtf16OrEmpty(jid), Utf8ToUtf16OrEmpty(password)});
  }
  const std::string folder = FolderOf(path);
  CreateDirectories(folder);
  if (chmod(folder.c_str(), S_IRWXU) != 0) ThrowFileError("cannot restrict", folder, errno);
  std::string temporary;
  const int descriptor = CreateTemporaryBeside(path, temporary, S_IRUSR | S_IWUSR);
  if (descriptor < 0) ThrowFileError("cannot create", temporary, errno);
  OpenFile file(descriptor, temporary);
  file.WriteAll(out);
  file.Sync();
  file.Close();
  if (std::rename(temporary.c_str(), path.c_str()) != 0) ThrowFileError("cannot replace", path, errno);
}

bool StoreSecret(const std::string& jid, const std::string& password) {
  GError* error = nullptr;
  const std::string label = "Lexovar host: Jabber password of " + jid;
  const gboolean stored = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                     password.c_str(), nullptr, &error, "jid", jid.c_str(), nullptr);
  if (error != nullptr) g_error_free(error);
  return stored != FALSE;
}

}  // namespace

PasswordStore::PasswordStore(std::string profileHostFolder) : FFile(std::move(profileHostFolder) + "jabber-passwords") {}

bool PasswordStore::UsesSecretService() const { return SessionBusPresent(); }

void PasswordStore::Store(const std::string& jidAsWritten, const std::string& password) const {
  const std::string jid = NormalizedBareJid(jidAsWritten);
  if (SessionBusPresent() && StoreSecret(jid, password)) {
    RemoveFromFile(jid);  // an older copy in the file would outlive a changed password
    return;
  }
  PasswordMap passwords = ReadPasswordFile(FFile);
  passwords[jid] = password;
  WritePasswordFile(FFile, passwords);
}

// Passwords are kept under the normalized JID; one kept by an earlier version under the JID as
// the user wrote it is found too, and moved.
std::optional<std::string> PasswordStore::Find(const std::string& jidAsWritten) const {
  const std::string jid = NormalizedBareJid(jidAsWritten);
  std::optional<std::string> password = FindExactly(jid);
  if (password || jid == jidAsWritten) return password;
  password = FindExactly(jidAsWritten);
  if (!password) return password;
  try {
    Store(jid, *password);
    ForgetExactly(jidAsWritten);
  } catch (const std::runtime_error&) {
    // Found where it was; moving it waits for a later time.
  }
  return password;
}

std::optional<std::string> PasswordStore::FindExactly(const std::string& jid) const {
  if (SessionBusPresent()) {
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(Schema(), nullptr, &error, "jid", jid.c_str(), nullptr);
    if (error != nullptr) g_error_free(error);
    if (secret != nullptr) {
      std::string password(secret);
      secret_password_free(secret);
      return password;
    }
  }
  const PasswordMap passwords = ReadPasswordFile(FFile);
  const auto found = passwords.find(jid);
  if (found == passwords.end()) return std::nullopt;
  return found->second;
}

void PasswordStore::Forget(const std::string& jidAsWritten) const {
  ForgetExactly(NormalizedBareJid(jidAsWritten));
  ForgetExactly(jidAsWritten);
}

void PasswordStore::ForgetExactly(const std::string& jid) const {
  if (SessionBusPresent()) {
    GError* error = nullptr;
    secret_password_clear_sync(Schema(), nullptr, &error, "jid", jid.c_str(), nullptr);
    if (error != nullptr) g_error_free(error);
  }
  RemoveFromFile(jid);
}

void PasswordStore::RemoveFromFile(const std::string& jid) const {
  PasswordMap passwords = ReadPasswordFile(FFile);
  if (passwords.erase(jid) > 0) WritePasswordFile(FFile, passwords);
}

}  // namespace lexovar::xmpp
