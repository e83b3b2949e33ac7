#pragma once

// The names of network services by port, from the system's services database (/etc/services).

#include <cstdint>
#include <optional>
#include <string>

namespace mosaicore {

// Port names for display. Static members only; callable from any thread (the lookup keeps its own
// buffer per call).
struct NetworkUtils {
  NetworkUtils() = delete;

  // The official name of the service on `port` over TCP (`isTcp`) or UDP; none when the database has no
  // entry. Only the port's low 16 bits are looked up.
  static std::optional<std::string> serviceNameNoPort(std::uint32_t port, bool isTcp);
  // "<name> (<port>)" when the port has a name ("ssh (22)"), else the port alone ("49152"). The full
  // port number is shown, also above 65535.
  static std::string serviceName(std::uint32_t port, bool isTcp);
};

// The same lookup with a signed port, as the firewall's screens pass it. Callable from any thread.
class FirewallUtils {
 public:
  FirewallUtils() = delete;

  // The service's official name, or none; the port's low 16 bits are looked up.
  static std::optional<std::string> serviceName(std::int64_t port, bool isTcp);
};

}  // namespace mosaicore
