#include "host/accounts.h"

#include <stdexcept>

#include "host/record_lines.h"
#include "host/text_escapes.h"
#include "platform/files.h"

namespace lexovar::host {

namespace {

std::vector<std::u16string> ReadFields(std::string_view line, size_t count) {
  const auto fields = SplitFields(line, count);
  if (fields.size() != count) throw std::invalid_argument("expected " + std::to_string(count) + " fields");
  std::vector<std::u16string> texts;
  for (auto field : fields) texts.push_back(UnescapeField(field));
  return texts;
}

std::string Record(std::initializer_list<std::u16string_view> fields, const char* kind) {
  std::string line = kind;
  for (auto field : fields) line += "\t" + EscapeField(field);
  return line + "\n";
}

}  // namespace

const std::vector<std::u16string>& ProtocolDisplayNames() {
  static const std::vector<std::u16string> names = {u"ICQ", u"QIP", u"Jabber", u"Mail.ru Agent",
                                                    u"IRC", u"Live Journal", u"Google Talk"};
  return names;
}

std::vector<std::string> AccountList::Load(const std::string& path) {
  FAccounts.clear();
  FRooms.clear();
  return ReadRecordFile(path, [this](std::string_view line) { ReadRecord(line); });
}

void AccountList::ReadRecord(std::string_view line) {
  const auto kind = SplitFields(line, 2).front();
  if (kind == "account") {
    auto fields = ReadFields(line, 4);
    if (fields[1].empty() || fields[2].empty()) throw std::invalid_argument("an account needs a protocol and an id");
    Add(Account{fields[1], fields[2], fields[3], {}, 0});
    return;
  }
  if (kind == "contact") {
    if (FAccounts.empty()) throw std::invalid_argument("a contact before the first account");
    auto fields = ReadFields(line, 3);
    if (fields[1].empty()) throw std::invalid_argument("a contact needs an id");
    FAccounts.back().contacts.push_back(Contact{fields[1], fields[2]});
    return;
  }
  if (kind == "room") {
    auto fields = ReadFields(line, 2);
    if (fields[1].empty()) throw std::invalid_argument("a room needs a name");
    FRooms.push_back(fields[1]);
    return;
  }
  throw std::invalid_argument("a line starts with \"account\", \"contact\" or \"room\" and a tab");
}

void AccountList::Save(const std::string& path) const {
  std::string out = "# Lexovar host: accounts, their contacts and conference rooms\n";
  for (const auto& account : FAccounts) {
    out += Record({account.protocol, account.id, account.name}, "account");
    for (const auto& contact : account.contacts) out += Record({contact.id, contact.name}, "contact");
  }
  for (const auto& room : FRooms) out += Record({room}, "room");
  CreateDirectories(FolderOf(path));
  WriteFileAtomically(path, out);
}

Account& AccountList::Add(Account account) {
  account.token = ++FLastToken;
  return FAccounts.emplace_back(std::move(account));
}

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
