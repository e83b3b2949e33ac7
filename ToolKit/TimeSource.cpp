#include "ToolKit/TimeSource.h"

#include <utility>

namespace toolkit {

namespace {

// The real clock; stateless, so one instance serves every thread.
class SystemTimeSource final : public TimeSource {
 public:
  foundation::Date now() override { return foundation::Date::now(); }
  void asyncAfter(const std::shared_ptr<dispatch::DispatchQueue>& queue, double delay,
                  std::function<void()> block) override {
    queue->asyncAfter(dispatch::DispatchTime::now() + delay, std::move(block));
  }
  void asyncAfter(const std::shared_ptr<dispatch::DispatchQueue>& queue, double delay,
                  const std::shared_ptr<dispatch::DispatchWorkItem>& item) override {
    queue->asyncAfter(dispatch::DispatchTime::now() + delay, item);
  }
};

}  // namespace

void TimeSource::asyncAfter(const std::shared_ptr<dispatch::DispatchQueue>& queue, double delay,
                            const std::shared_ptr<dispatch::DispatchWorkItem>& item) {
  asyncAfter(queue, delay, [item] { item->perform(); });
}

const std::shared_ptr<TimeSource>& TimeSource::system() {
  static const std::shared_ptr<TimeSource> instance = std::make_shared<SystemTimeSource>();
  return instance;
}

}  // namespace toolkit
