// The user's accounts in the host, each with its contacts, and the conference rooms, as kept in
// the profile (UTF-8, one record a line, fields separated by tabs and escaped as in text_escapes.h):
//   account<TAB>protocol<TAB>account id<TAB>account name
//   contact<TAB>contact id<TAB>contact name      (belongs to the account above it)
//   room<TAB>room name
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lexovar::host {

struct Contact {
  std::u16string id;
  std::u16string name;
};

struct Account {
  std::u16string protocol;  // one of ProtocolDisplayNames()
  std::u16string id;
  std::u16string name;
  std::vector<Contact> contacts;
  intptr_t token = 0;  // names the account in button clicks (message 24) and contact look-ups (38)
};

class AccountList {
 public:
  // Reads the file; a missing file gives an empty list. Damaged lines are skipped and described
  // in the result (see ReadRecordFile).
  std::vector<std::string> Load(const std::string& path);
  // Writes the list atomically; throws std::runtime_error when it cannot.
  void Save(const std::string& path) const;

  Account& Add(Account account);
  const std::vector<Account>& Accounts() const { return FAccounts; }
  std::vector<Account>& Accounts() { return FAccounts; }
  std::vector<std::u16string>& Rooms() { return FRooms; }
  const std::vector<std::u16string>& Rooms() const { return FRooms; }
  // The contact of the account with `token` whose id is `contactId`, or null.
  const Contact* FindContact(intptr_t token, std::u16string_view contactId) const;

 private:
  void ReadRecord(std::string_view line);

  std::vector<Account> FAccounts;
  std::vector<std::u16string> FRooms;
  intptr_t FLastToken = 0;
};

// The protocols that a host account can have, by their display names.
const std::vector<std::u16string>& ProtocolDisplayNames();

}  // namespace lexovar::host
