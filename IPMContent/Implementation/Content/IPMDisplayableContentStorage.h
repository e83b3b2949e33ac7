#pragma once

// The displayable content store that host displayers fill: one placement store per placement, made with
// the container and shared by every holder of it.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "IPMContent/APIs/Content/IPMDisplayableContentStoring.h"

namespace ipmcontent {

class IPMDisplayableContentStorage;

// The contexts of one placement keyed by item `uniqueId`, in first-insertion order. Any thread: changes
// are made under a lock and announced through `updated` after it is released, on the changing thread
// (or on the queue a handler registered with).
class IPMDisplayableContentPlacementStorage final : public IPMDisplayableContentPlacementStoring {
 public:
  std::shared_ptr<toolkit::RxObservable<bool>> updated() const override { return updated_; }
  std::vector<std::shared_ptr<IPMContentDisplayedContext>> data() const override;
  void invalidate(const IPMContentMetadataProtocol& item) override;
  void clear() override;

  // Stores `context` under `for_`'s `uniqueId`, replacing a context stored there (which keeps its place).
  void insert(std::shared_ptr<IPMContentDisplayedContext> context, const IPMContentMetadataProtocol& for_);
  // Takes over a copy of `with`'s contexts; `with` is unchanged and later changes to it stay its own.
  void replace(const IPMDisplayableContentPlacementStorage& with);

 private:
  friend class IPMDisplayableContentStorage;
  using Entries = std::vector<std::pair<std::string, std::shared_ptr<IPMContentDisplayedContext>>>;

  IPMDisplayableContentPlacementStorage();
  Entries snapshot() const;
  // Runs `change` on the entries under the lock; when it answers true, pulses after the lock is released.
  template <class Change>
  void change(Change&& change);

  mutable std::mutex mutex_;
  Entries entries_;
  std::shared_ptr<toolkit::Observable<bool>> updated_;
};

// The container of the two placement stores, fixed at construction. Any thread.
class IPMDisplayableContentStorage final : public IPMDisplayableContentStoring {
 public:
  IPMDisplayableContentStorage();

  std::shared_ptr<IPMDisplayableContentPlacementStoring> operator[](IPMContentPlacement placement) const override;
  // The same store as `operator[]`, as the class through which displayers fill it.
  std::shared_ptr<IPMDisplayableContentPlacementStorage> impl(IPMContentPlacement for_) const;

 private:
  std::map<IPMContentPlacement, std::shared_ptr<IPMDisplayableContentPlacementStorage>> storages_;
};

}  // namespace ipmcontent
