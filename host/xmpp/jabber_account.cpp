// A Jabber account of the host as kept in PROFILE/host/jabber (one record a line, escaped as in
// platform/text_escapes.h), without its password, and the certificate fingerprints it accepts.
#include "host/xmpp/jabber_account.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

#include <QString>
#include <QStringList>

#include "platform/record_lines.h"
#include "platform/text_escapes.h"
#include "platform/files.h"
#include "platform/utf.h"

namespace lexovar::xmpp {

// Colons are dropped and hex digits lowercased, so "AB:cd:…" and "abcd…" compare equal; any other
// character throws.
std::string NormalizeFingerprint(const std::string& text) {
  std::string digits;
  for (const char c : text) {
    if (c == ':') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) {
      throw std::invalid_argument("a SHA-256 fingerprint is hex digits, not \"" + text + "\"");
    }
    digits += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // 64 hex digits are the 32 bytes of a SHA-256 digest.
  if (digits.size() != 64) throw std::invalid_argument("a SHA-256 fingerprint has 64 hex digits: \"" + text + "\"");
  return digits;
}

std::string PrintableFingerprint(const std::string& normalized) {
  std::string printed;
  // Pairs the digits, uppercased, with colons between them, e.g. "ab12cd" becomes "AB:12:CD"; an
  // odd last digit stands alone.
  for (size_t i = 0; i < normalized.size(); i += 2) {
    if (!printed.empty()) printed += ':';
    printed += static_cast<char>(std::toupper(static_cast<unsigned char>(normalized[i])));
    if (i + 1 < normalized.size()) printed += static_cast<char>(std::toupper(static_cast<unsigned char>(normalized[i + 1])));
  }
  return printed;
}

// Everything before the first "/"; a JID without a resource is returned whole.
std::string BareJid(const std::string& jid) { return jid.substr(0, jid.find('/')); }

std::string NodeOf(const std::string& jid) {
  const std::string bare = BareJid(jid);
  const size_t at = bare.find('@');
  // A JID without "@" has no node and gives an empty string, e.g. "example.org/r".
  return at == std::string::npos ? std::string() : bare.substr(0, at);
}

std::string NormalizedBareJid(std::string_view jid) {
  QString bare = QString::fromUtf8(jid.data(), static_cast<qsizetype>(jid.size())).section(u'/', 0, 0);
  if (bare.endsWith(u'.')) bare.chop(1);
  return bare.toLower().normalized(QString::NormalizationForm_C).toStdString();
}

bool LooksLikeJid(const std::string& text) {
  const size_t at = text.find('@');
  // Requires an "@" with something before and after it and no whitespace; it is no full parse, so
  // "a@b@c" passes too.
  if (at == 0 || at == std::string::npos || at + 1 == text.size()) return false;
  return std::none_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

namespace {

constexpr const char* kOldFixedResource = "lexovar";
constexpr const char* kDirectTlsOption = "direct-tls";
constexpr const char* kCountOtherClientsOption = "count-other-clients";

void ReadOptions(const std::string& text, JabberAccount& account) {
  // Options are comma-separated words; empty ones are skipped and unknown ones ignored.
  const QStringList words = QString::fromStdString(text).split(u',', Qt::SkipEmptyParts);
  account.directTls = words.contains(kDirectTlsOption);
  account.countOtherClients = words.contains(kCountOtherClientsOption);
}

std::string OptionsText(const JabberAccount& account) {
  std::string options;
  // Options are written in a fixed order joined by commas, e.g. "direct-tls,count-other-clients";
  // with none on, the result is "", which SaveJabberAccounts leaves out.
  for (const auto& [on, word] : {std::pair{account.directTls, kDirectTlsOption}, {account.countOtherClients, kCountOtherClientsOption}}) {
    if (on) options += (options.empty() ? "" : ",") + std::string(word);
  }
  return options;
}

int ReadPort(const std::string& text) {
  // An empty field means that no port was given, kept as 0.
  if (text.empty()) return 0;
  int port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  // The whole text must parse, so "80x", " 80" and "+80" are refused, as are 0 and 70000.
  if (error != std::errc{} || end != text.data() + text.size() || port < 1 || port > 65535) {
    throw std::invalid_argument("a port is a number from 1 to 65535, not \"" + text + "\"");
  }
  return port;
}

}  // namespace

std::vector<JabberAccount> LoadJabberAccounts(const std::string& path, std::vector<std::string>& problems) {
  std::vector<JabberAccount> accounts;
  const auto found = ReadRecordFile(path, [&](std::string_view line) {
    // Lines of earlier versions have no options.
    const size_t count = SplitFields(line, 7).size() == 7 ? 7 : 6;
    const auto fields = ReadEscapedFields(line, count);
    if (Utf16ToUtf8(fields[0]) != "jabber") throw std::invalid_argument("a line starts with \"jabber\" and a tab");
    JabberAccount account;
    account.jid = Utf16ToUtf8(fields[1]);
    // Throwing makes ReadRecordFile skip this account line and report it.
    if (!LooksLikeJid(account.jid)) throw std::invalid_argument("\"" + account.jid + "\" is no JID");
    account.server = Utf16ToUtf8(fields[2]);
    account.port = ReadPort(Utf16ToUtf8(fields[3]));
    account.resource = Utf16ToUtf8(fields[4]);
    // The fixed resource of earlier versions made two copies of one account push each other off.
    if (account.resource == kOldFixedResource) account.resource.clear();
    const std::string fingerprint = Utf16ToUtf8(fields[5]);
    // An empty fingerprint means none is accepted yet; any other must normalize, or the line is
    // refused.
    account.acceptedFingerprint = fingerprint.empty() ? std::string() : NormalizeFingerprint(fingerprint);
    if (count == 7) ReadOptions(Utf16ToUtf8(fields[6]), account);
    accounts.push_back(std::move(account));
  });
  problems.insert(problems.end(), found.begin(), found.end());
  return accounts;
}

void SaveJabberAccounts(const std::string& path, const std::vector<JabberAccount>& accounts) {
  std::string out = "# Lexovar host: Jabber accounts (the passwords are kept elsewhere)\n";
  for (const auto& account : accounts) {
    // The kind and five fields; the options, when there are any, are added below.
    std::string line = EscapedRecord("jabber", {Utf8ToUtf16OrEmpty(account.jid), Utf8ToUtf16OrEmpty(account.server),
                                                      Utf8ToUtf16OrEmpty(account.port == 0 ? "" : std::to_string(account.port)),
                                                      Utf8ToUtf16OrEmpty(account.resource),
                                                      Utf8ToUtf16OrEmpty(account.acceptedFingerprint)});
    // Without options the line stays as earlier versions wrote it, so that they still read it.
    const std::string options = OptionsText(account);
    // Inserted just before the record's last character, its line end, so the options become a
    // seventh field on the same line.
    if (!options.empty()) line.insert(line.size() - 1, "\t" + EscapeField(Utf8ToUtf16OrEmpty(options)));
    out += line;
  }
  CreateDirectories(FolderOf(path));
  WriteFileAtomically(path, out);
}

BlockedJids LoadBlockedJids(const std::string& path, std::vector<std::string>& problems) {
  BlockedJids blocked;
  const auto found = ReadRecordFile(path, [&](std::string_view line) {
    const auto fields = ReadEscapedFields(line, 3);
    if (Utf16ToUtf8(fields[0]) != "blocked") throw std::invalid_argument("a line starts with \"blocked\" and a tab");
    // Both the account and the blocked JID are normalized, so spellings that differ in case or
    // resource merge into one entry, and duplicates collapse in the set.
    blocked[NormalizedBareJid(Utf16ToUtf8(fields[1]))].insert(NormalizedBareJid(Utf16ToUtf8(fields[2])));
  });
  problems.insert(problems.end(), found.begin(), found.end());
  return blocked;
}

void SaveBlockedJids(const std::string& path, const BlockedJids& blocked) {
  std::string out = "# Lexovar host: JIDs blocked by each Jabber account\n";
  for (const auto& [account, jids] : blocked) {
    // One line per account and blocked JID pair; an account with an empty set writes no line and
    // is gone at the next load.
    for (const auto& jid : jids) out += EscapedRecord("blocked", {Utf8ToUtf16OrEmpty(account), Utf8ToUtf16OrEmpty(jid)});
  }
  CreateDirectories(FolderOf(path));
  WriteFileAtomically(path, out);
}

}  // namespace lexovar::xmpp
