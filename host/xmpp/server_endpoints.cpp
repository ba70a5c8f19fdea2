// Where a Jabber account's server is reached, in the order to try it.
#include "host/xmpp/server_endpoints.h"

#include <algorithm>
#include <map>

namespace lexovar::xmpp {

namespace {

// RFC 2782: the records of weight 0 first, then draw a number up to the sum of the weights and
// take the first record whose running sum reaches it; again with the rest.
void AppendByWeight(std::vector<ServiceRecord> group, const RandomUpTo& random, std::vector<ServiceRecord>& ordered) {
  std::stable_partition(group.begin(), group.end(), [](const ServiceRecord& record) { return record.weight == 0; });
  while (!group.empty()) {
    uint32_t total = 0;
    for (const auto& record : group) total += record.weight;
    const uint32_t drawn = random(total);
    uint32_t running = 0;
    auto chosen = group.begin();
    for (; chosen != group.end(); ++chosen) {
      running += chosen->weight;
      if (running >= drawn) break;
    }
    if (chosen == group.end()) chosen = group.end() - 1;  // a random source beyond its range
    ordered.push_back(std::move(*chosen));
    group.erase(chosen);
  }
}

}  // namespace

std::vector<ServiceRecord> OrderServiceRecords(std::vector<ServiceRecord> records, const RandomUpTo& random) {
  std::map<uint16_t, std::vector<ServiceRecord>> byPriority;
  for (auto& record : records) {
    if (record.target.empty() || record.target == ".") continue;
    byPriority[record.priority].push_back(std::move(record));
  }
  std::vector<ServiceRecord> ordered;
  for (auto& [priority, group] : byPriority) AppendByWeight(std::move(group), random, ordered);
  return ordered;
}

ServiceRecord FallbackRecord(const std::string& domain) { return ServiceRecord{domain, kStartTlsPort, 0, 0, false}; }

ServiceRecord ManualRecord(const std::string& server, int port, bool directTls) {
  const uint16_t standard = directTls ? kDirectTlsPort : kStartTlsPort;
  return ServiceRecord{server, port == 0 ? standard : static_cast<uint16_t>(port), 0, 0, directTls};
}

}  // namespace lexovar::xmpp
