#include "ToolKit/EventsAndObservers.h"

namespace toolkit {

DisposablesHolder& DisposablesHolder::operator=(DisposablesHolder&& other) noexcept {
  if (this != &other) {
    disposeAll();
    disposables_ = std::move(other.disposables_);
    other.disposables_.clear();
  }
  return *this;
}

void DisposablesHolder::append(std::shared_ptr<Disposable> disposable) {
  if (disposable) disposables_.push_back(std::move(disposable));
}

void DisposablesHolder::append(const std::vector<std::shared_ptr<Disposable>>& disposables) {
  disposables_.reserve(disposables_.size() + disposables.size());
  for (const auto& disposable : disposables) append(disposable);
}

void DisposablesHolder::disposeAll() {
  // Taken out first: a disposable's own code may append to this holder while the list is walked.
  std::vector<std::shared_ptr<Disposable>> disposing = std::move(disposables_);
  disposables_.clear();
  for (const auto& disposable : disposing) disposable->dispose();
}

}  // namespace toolkit
