#include "IPMContent/Implementation/Content/IPMDisplayableContentStorage.h"

#include <algorithm>
#include <optional>

#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/RawRepresentable.h"

namespace ipmcontent {

IPMDisplayableContentPlacementStorage::IPMDisplayableContentPlacementStorage()
    : updated_(toolkit::Observable<bool>::create(false, true)) {}

template <class Change>
void IPMDisplayableContentPlacementStorage::change(Change&& change) {
  std::optional<toolkit::Observable<bool>::Notifier> pulse;
  Entries released;  // what a change lets go of is destroyed outside the lock
  {
    std::lock_guard lock(mutex_);
    if (!change(entries_, released)) return;
    // Taken under the lock so that pulses follow the order of the changes.
    pulse.emplace(updated_->exchangeValue(true));
  }
  (*pulse)();
}

IPMDisplayableContentPlacementStorage::Entries IPMDisplayableContentPlacementStorage::snapshot() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::vector<std::shared_ptr<IPMContentDisplayedContext>> IPMDisplayableContentPlacementStorage::data() const {
  std::vector<std::shared_ptr<IPMContentDisplayedContext>> contexts;
  std::lock_guard lock(mutex_);
  contexts.reserve(entries_.size());
  for (const auto& entry : entries_) contexts.push_back(entry.second);
  return contexts;
}

void IPMDisplayableContentPlacementStorage::insert(std::shared_ptr<IPMContentDisplayedContext> context,
                                                   const IPMContentMetadataProtocol& for_) {
  const std::string& key = for_.uniqueId();
  change([&](Entries& entries, Entries& released) {
    auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry.first == key; });
    if (found == entries.end()) {
      entries.emplace_back(key, std::move(context));
    } else {
      released.emplace_back(key, std::exchange(found->second, std::move(context)));
    }
    return true;
  });
}

void IPMDisplayableContentPlacementStorage::replace(const IPMDisplayableContentPlacementStorage& with) {
  // Copied first under the other store's lock alone, so a store replaced with itself cannot deadlock.
  Entries copy = with.snapshot();
  change([&](Entries& entries, Entries& released) {
    released = std::exchange(entries, std::move(copy));
    return true;
  });
}

void IPMDisplayableContentPlacementStorage::clear() {
  change([](Entries& entries, Entries& released) {
    released = std::exchange(entries, {});
    return true;
  });
}

void IPMDisplayableContentPlacementStorage::invalidate(const IPMContentMetadataProtocol& item) {
  const std::string& key = item.uniqueId();
  change([&](Entries& entries, Entries& released) {
    auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry.first == key; });
    if (found == entries.end()) return false;
    released.push_back(std::move(*found));
    entries.erase(found);
    return true;
  });
}

IPMDisplayableContentStorage::IPMDisplayableContentStorage() {
  for (IPMContentPlacement placement : foundation::allCases<IPMContentPlacement>()) {
    storages_.emplace(
        placement, std::shared_ptr<IPMDisplayableContentPlacementStorage>(new IPMDisplayableContentPlacementStorage()));
  }
}

std::shared_ptr<IPMDisplayableContentPlacementStoring> IPMDisplayableContentStorage::operator[](
    IPMContentPlacement placement) const {
  return impl(placement);
}

std::shared_ptr<IPMDisplayableContentPlacementStorage> IPMDisplayableContentStorage::impl(
    IPMContentPlacement for_) const {
  auto found = storages_.find(for_);
  if (found == storages_.end()) foundation::fatalError("IPMDisplayableContentStorage: unknown placement");
  return found->second;
}

}  // namespace ipmcontent
