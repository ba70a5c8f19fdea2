// Where a Jabber account's server is reached: the SRV records of its domain for Direct TLS
// (_xmpps-client._tcp, XEP-0368) and for STARTTLS (_xmpp-client._tcp) taken as one list in the
// order of RFC 2782, or the server set by hand. The client tries each in turn, and each address
// of each, until one connects.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lexovar::xmpp {

constexpr uint16_t kStartTlsPort = 5222;
constexpr uint16_t kDirectTlsPort = 5223;

struct ServiceRecord {
  std::string target;  // a host name or address
  uint16_t port = 0;
  uint16_t priority = 0;
  uint16_t weight = 0;
  bool directTls = false;  // TLS from the first byte, not started inside the stream
};

// A number from 0 to `highest`, both included, chosen at random (the tests give fixed ones).
using RandomUpTo = std::function<uint32_t(uint32_t highest)>;

// The records in the order to try them: lowest priority first, and among one priority a weighted
// random draw after another, as RFC 2782 says. Records for "." (no service there) are left out.
std::vector<ServiceRecord> OrderServiceRecords(std::vector<ServiceRecord> records, const RandomUpTo& random);

// What a domain without SRV records is reached at: the domain itself on the standard port.
ServiceRecord FallbackRecord(const std::string& domain);

// The one record of a server set by hand; port 0 is the standard port of its kind.
ServiceRecord ManualRecord(const std::string& server, int port, bool directTls);

}  // namespace lexovar::xmpp
