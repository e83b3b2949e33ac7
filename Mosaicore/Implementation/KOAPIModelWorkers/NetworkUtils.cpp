#include "Mosaicore/Implementation/KOAPIModelWorkers/NetworkUtils.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cerrno>
#include <vector>

namespace mosaicore {

std::optional<std::string> FirewallUtils::serviceName(std::int64_t port, bool isTcp) {
  const char* transport = isTcp ? "tcp" : "udp";
  const int networkPort = htons(static_cast<std::uint16_t>(static_cast<std::uint64_t>(port) & 0xFFFFu));
  // The reentrant lookup: the plain one hands every thread the same static entry.
  std::vector<char> buffer(1024);
  servent entry{};
  servent* found = nullptr;
  int status = 0;
  while ((status = getservbyport_r(networkPort, transport, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (status != 0 || found == nullptr || found->s_name == nullptr) return std::nullopt;
  return std::string(found->s_name);
}

std::optional<std::string> NetworkUtils::serviceNameNoPort(std::uint32_t port, bool isTcp) {
  return FirewallUtils::serviceName(port, isTcp);
}

std::string NetworkUtils::serviceName(std::uint32_t port, bool isTcp) {
  std::string number = std::to_string(port);
  if (auto name = serviceNameNoPort(port, isTcp)) return *name + " (" + number + ")";
  return number;
}

}  // namespace mosaicore
