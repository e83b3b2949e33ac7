#pragma once

#include <functional>
#include <memory>

#include "Platform/KOAPI/KOAPIFactory.h"
#include "Platform/KOAPI/KOAPIXpcAuthenticatorProtocol.h"

namespace workertest {

// An authorisation object whose unlock of the fix-all right runs `thrower` (held by reference: it may
// change between calls); the other operations succeed.
class ThrowingAuthenticator final : public koapi::KOAPIXpcAuthenticatorProtocol {
 public:
  explicit ThrowingAuthenticator(const std::function<void()>& thrower) : thrower_(thrower) {}
  void lockPreferences() override {}
  void unlockFixAllRight() override { thrower_(); }
  void lockFixAllRight() override {}

 private:
  const std::function<void()>& thrower_;
};

// A back end that has nothing but a `ThrowingAuthenticator`.
class ThrowingAuthenticatorFactory final : public koapi::KOAPIFactory {
 public:
  explicit ThrowingAuthenticatorFactory(const std::function<void()>& thrower) : thrower_(thrower) {}
  std::shared_ptr<koapi::KOAPIConfigManagerProtocol> createConfig() override { return nullptr; }
  std::shared_ptr<koapi::KOAPIRansomwareManagerProtocol> createRansomwareManager() override { return nullptr; }
  std::shared_ptr<koapi::KOAPIVirusScanManagerProtocol> createVSManager() override { return nullptr; }
  std::shared_ptr<koapi::KOAPIEventLogManagerProtocol> createEventLogManager() override { return nullptr; }
  std::shared_ptr<koapi::KOAPIUpdateManagerProtocol> createUpdateManager() override { return nullptr; }
  std::shared_ptr<koapi::KOAPIXpcAuthenticatorProtocol> createXpcAuthenticator() override {
    return std::make_shared<ThrowingAuthenticator>(thrower_);
  }

 private:
  const std::function<void()>& thrower_;
};

}  // namespace workertest
