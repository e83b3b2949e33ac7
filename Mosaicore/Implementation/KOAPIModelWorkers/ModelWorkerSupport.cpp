#include "Mosaicore/Implementation/KOAPIModelWorkers/ModelWorkerSupport.h"

#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/Number.h"
#include "Platform/KOAPI/KOAPINotifications.h"

namespace mosaicore {

namespace detail {

void missingManager(const char* managerName, bool factoryExists) {
  std::string message = factoryExists ? std::string("The back end answered no ") + managerName
                                      : std::string("No back-end factory to create the ") + managerName;
  foundation::fatalError(message);
}

}  // namespace detail

WritePromise makeWritePromise(std::shared_ptr<dispatch::DispatchQueue> queue, AuthCanceledHandling authCanceled,
                              std::function<void()> block) {
  using WriteCompletion = toolkit::PromiseCompletion<foundation::Unit, foundation::NSError>;
  return toolkit::Promise<foundation::Unit, foundation::NSError>::async(
      [queue = std::move(queue), authCanceled, block = std::move(block)](WriteCompletion&& completion) {
        executeAPICall(
            queue, APICallReporting::everyOutcome, authCanceled,
            [completion = std::move(completion)](APICallResult result) { completion(std::move(result)); }, block);
      });
}

namespace {

// The value under `key` in the notification's user info, or null.
const std::any* userInfoValue(const foundation::Notification& notification, std::string_view key) {
  if (!notification.userInfo) return nullptr;
  auto found = notification.userInfo->find(foundation::AnyHashable(key));
  return found == notification.userInfo->end() ? nullptr : &found->second;
}

}  // namespace

std::shared_ptr<foundation::Object> userInfoObject(const foundation::Notification& notification, std::string_view key) {
  const std::any* value = userInfoValue(notification, key);
  if (value == nullptr) return nullptr;
  const auto* object = std::any_cast<std::shared_ptr<foundation::Object>>(value);
  return object ? *object : nullptr;
}

std::shared_ptr<foundation::Object> configurationObject(const foundation::Notification& notification) {
  return userInfoObject(notification, koapi::KOAPIConfigurationKey);
}

std::optional<bool> servicesStatus(const foundation::Notification& notification) {
  const std::any* value = userInfoValue(notification, koapi::KOAPIStatusKey);
  if (value == nullptr) return std::nullopt;
  const auto* number = std::any_cast<foundation::Number>(value);
  if (number == nullptr) return std::nullopt;
  return number->boolValue();
}

}  // namespace mosaicore
