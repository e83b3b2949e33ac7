#include "Mosaicore/Implementation/Startup/MCComponentInitWait.h"

#include <string>
#include <utility>

#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/FatalError.h"

namespace mosaicore {

std::shared_ptr<MCComponentInitWait> MCComponentInitWait::create() {
  return std::shared_ptr<MCComponentInitWait>(new MCComponentInitWait());
}

MCComponentInitWait::~MCComponentInitWait() {
  if (componentsInitTimer_) componentsInitTimer_->cancel();
  if (componentsObserver_) componentsObserver_->dispose();
}

void MCComponentInitWait::start(std::shared_ptr<ApplicationStatusProviding> with, std::optional<double> initialWait,
                                double timeout, std::function<void(ResultTypes)> block) {
  dispatch::preconditionOnMainThread();
  if (!with) foundation::fatalError("MCComponentInitWait: start needs the application status service");
  stop();
  if (!initialWait || *initialWait <= 0) {
    arm(with, timeout, std::move(block));
    return;
  }
  std::uint64_t generation = generation_;
  componentsInitTimer_ = schedule(
      *initialWait, [weak = weak_from_this(), generation, status = std::move(with), timeout, block = std::move(block)] {
        auto self = weak.lock();
        if (!self || self->generation_ != generation) return;
        self->arm(status, timeout, block);
      });
}

void MCComponentInitWait::stop() {
  dispatch::preconditionOnMainThread();
  ++generation_;
  if (componentsInitTimer_) componentsInitTimer_->cancel();
  if (componentsObserver_) componentsObserver_->dispose();
}

void MCComponentInitWait::arm(const std::shared_ptr<ApplicationStatusProviding>& status, double timeout, Block block) {
  std::uint64_t generation = generation_;
  std::weak_ptr<MCComponentInitWait> weak = weak_from_this();
  componentsInitTimer_ = schedule(timeout, [weak, generation, block] {
    if (auto self = weak.lock()) self->finish(generation, ResultTypes::timedOut, block);
  });
  auto components = status->componentsInfo();
  if (!components) return;
  componentsObserver_ = components->addObserver(
      toolkit::ObserverRegistrationOptions::invokeNowAsync, dispatch::DispatchQueue::main(),
      [weak, generation, block = std::move(block)](const std::shared_ptr<ComponentsInfo>& info,
                                                   const std::shared_ptr<ComponentsInfo>&) {
        // No information yet counts as still starting.
        if (!info || info->initializing()) return;
        if (auto self = weak.lock()) self->finish(generation, ResultTypes::componentsInitialized, block);
      });
}

std::shared_ptr<dispatch::DispatchWorkItem> MCComponentInitWait::schedule(double seconds, std::function<void()> fire) {
  auto item = dispatch::DispatchWorkItem::create(std::move(fire));
  dispatch::DispatchQueue::main()->asyncAfter(dispatch::DispatchTime::now() + seconds, item);
  return item;
}

void MCComponentInitWait::finish(std::uint64_t generation, ResultTypes result, const Block& block) {
  if (generation != generation_) return;
  stop();
  // A copy: the block may start this wait again, which replaces the closures that hold it.
  Block call = block;
  if (call) call(result);
}

}  // namespace mosaicore
