#pragma once

// The generic network row that the trusted-networks screens read, and the contracts of a source of such
// rows: one that lists networks and sets their trust, and one that tracks the connected network.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Values.h"
#include "ToolKit/EventsAndObservers.h"
#include "ToolKit/Promise.h"

namespace mosaicore {

// One network as a screen shows it. Rows are immutable and may be read on any thread.
class MCNetworkProtocol : public virtual foundation::Object {
 public:
  virtual std::string id() const = 0;
  virtual std::string name() const = 0;
  virtual bool trusted() const = 0;
  // None when the source cannot tell.
  virtual std::optional<bool> wired() const = 0;
  virtual bool tunnel() const = 0;
};

// A list of rows, in the source's order.
using MCNetworks = std::vector<std::shared_ptr<const MCNetworkProtocol>>;

// A network row holding its values. A plain value, usable from any thread.
class MCNetwork final : public MCNetworkProtocol {
 public:
  MCNetwork(std::string id, std::string name, bool trusted, std::optional<bool> wired, bool tunnel)
      : id_(std::move(id)), name_(std::move(name)), trusted_(trusted), wired_(wired), tunnel_(tunnel) {}

  std::string id() const override { return id_; }
  std::string name() const override { return name_; }
  bool trusted() const override { return trusted_; }
  std::optional<bool> wired() const override { return wired_; }
  bool tunnel() const override { return tunnel_; }

 private:
  std::string id_;
  std::string name_;
  bool trusted_;
  std::optional<bool> wired_;
  bool tunnel_;
};

// The rows' names, respectively identifiers, each once. Any thread.
std::set<std::string> names(const MCNetworks& networks);
std::set<std::string> ids(const MCNetworks& networks);

// A source of the known networks that sets their trust. Thread rules are the implementation's.
class MCNetworkManagerProtocol : public virtual foundation::Object {
 public:
  virtual const std::shared_ptr<toolkit::RxObservable<MCNetworks>>& networks() const = 0;
  // Marks `for_` trusted or untrusted; the new trust arrives later through the source's lists.
  virtual std::shared_ptr<toolkit::Promise<foundation::Unit, foundation::AnyError>> set(bool trust,
                                                                                        const MCNetworks& for_) = 0;
};

// Tracks the network the computer is connected to. Thread rules are the implementation's.
class MCNetworkTrackerProtocol : public virtual foundation::Object {
 public:
  // At most one row: the connected network, or none.
  virtual const std::shared_ptr<toolkit::RxObservable<MCNetworks>>& connectedNetworks() const = 0;
  virtual bool allNetworksTrusted() const = 0;
  virtual bool initialized() const = 0;
};

}  // namespace mosaicore
