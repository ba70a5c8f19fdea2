// The user's accounts in the host, each with its contacts, and the conference rooms, as kept in the
// profile (UTF-8, one record a line.
#include "host/accounts.h"

#include <stdexcept>

#include "platform/record_lines.h"
#include "platform/text_escapes.h"
#include "platform/files.h"

namespace lexovar::host {

const std::vector<std::u16string>& ProtocolDisplayNames() {
  static const std::vector<std::u16string> names = {u"ICQ", u"QIP", u"Jabber", u"Mail.ru Agent",
                                                    u"IRC", u"Live Journal", u"Google Talk"};
  return names;
}

// Both lists are cleared before reading, so a reload replaces them. FLastToken is not reset, so
// tokens keep rising across loads: two accounts loaded twice get tokens 3 and 4 the second time.
std::vector<std::string> AccountList::Load(const std::string& path) {
  FAccounts.clear();
  FRooms.clear();
  return ReadRecordFile(path, [this](std::string_view line) { ReadRecord(line); });
}

// The first tab-separated field picks the record kind. A contact attaches to whichever account was
// read last, so line order matters. Any bad line throws std::invalid_argument.
void AccountList::ReadRecord(std::string_view line) {
  const auto kind = SplitFields(line, 2).front();
  if (kind == "account") {
    auto fields = ReadEscapedFields(line, 4);
    // Protocol and id must be non-empty, while the name may be empty.
    if (fields[1].empty() || fields[2].empty()) throw std::invalid_argument("an account needs a protocol and an id");
    // Goes through Add so that each loaded account gets a fresh token.
    Add(Account{fields[1], fields[2], fields[3], {}, 0});
    return;
  }
  if (kind == "contact") {
    if (FAccounts.empty()) throw std::invalid_argument("a contact before the first account");
    auto fields = ReadEscapedFields(line, 3);
    if (fields[1].empty()) throw std::invalid_argument("a contact needs an id");
    FAccounts.back().contacts.push_back(Contact{fields[1], fields[2]});
    return;
  }
  if (kind == "room") {
    auto fields = ReadEscapedFields(line, 2);
    if (fields[1].empty()) throw std::invalid_argument("a room needs a name");
    FRooms.push_back(fields[1]);
    return;
  }
  throw std::invalid_argument("a line starts with \"account\", \"contact\" or \"room\" and a tab");
}

// Each account is written directly followed by its contacts, which is the order ReadRecord needs
// to reattach them; rooms come last.
void AccountList::Save(const std::string& path) const {
  std::string out = "# Lexovar host: accounts, their contacts and conference rooms\n";
  for (const auto& account : FAccounts) {
    out += EscapedRecord("account", {account.protocol, account.id, account.name});
    for (const auto& contact : account.contacts) out += EscapedRecord("contact", {contact.id, contact.name});
  }
  for (const auto& room : FRooms) out += EscapedRecord("room", {room});
  CreateDirectories(FolderOf(path));
  WriteFileAtomically(path, out);
}

// The pre-increment makes the first token 1, so the default 0 never names an added account.
Account& AccountList::Add(Account account) {
  account.token = ++FLastToken;
  return FAccounts.emplace_back(std::move(account));
}

// A linear scan that returns the first match. The pointer refers into the vectors and becomes
// invalid when they grow.
const Contact* AccountList::FindContact(intptr_t token, std::u16string_view contactId) const {
  for (const auto& account : FAccounts) {
    if (account.token != token) continue;
    for (const auto& contact : account.contacts) {
      if (contact.id == contactId) return &contact;
    }
  }
  return nullptr;
}

}  // namespace lexovar::host
