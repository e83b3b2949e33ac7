#pragma once

// The page scripting object as the message view sees it, and the host's delegate of scripting objects.
//
// Every method of the delegate is optional: the host adopts `IPMKorveliumDelegate` and, for each method
// it offers, the nested protocol of that method (`IPMKorveliumDelegate::OpenMainWindow`, ...). A
// scripting object asks whether the delegate adopts a method's protocol before each call and falls back
// as documented when it does not.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/URL.h"

namespace ipmwebview {

class IPMViewProtocol;
class IPMKorvelium;

// Told whether an operation the page asked for succeeded. May be called from any thread.
using IPMResultCallback = std::function<void(bool success)>;
// Given the value the page asked for. May be called from any thread.
using IPMValueCallback = std::function<void(const std::any& value)>;

// The host's side of message pages. Main thread unless a method says otherwise.
class IPMKorveliumDelegate : public virtual foundation::Object {
 public:
  class OpenMainWindow;
  class NavigateInProgram;
  class ActionInProgram;
  class IPMDebugEnabled;
  class OpenToaster;
  class OpenNag;
  class JsonData;
  class JsonDataFor;
  class InstallProduct;
  class LoginToAccount;
  class GetAccountInfo;
  class GetPartnerLogo;
  class GetBRTAutoLoginCode;
  class LoginToBRTAccount;
};

class IPMKorveliumDelegate::OpenMainWindow : public virtual IPMKorveliumDelegate {
 public:
  virtual void openMainWindow() = 0;
};
class IPMKorveliumDelegate::NavigateInProgram : public virtual IPMKorveliumDelegate {
 public:
  // `text` is an address or an in-program path.
  virtual void navigateInProgram(const std::string& text, const std::shared_ptr<IPMKorvelium>& korvelium) = 0;
};
class IPMKorveliumDelegate::ActionInProgram : public virtual IPMKorveliumDelegate {
 public:
  virtual void actionInProgram(const std::any& data, const std::shared_ptr<IPMKorvelium>& korvelium) = 0;
};
class IPMKorveliumDelegate::IPMDebugEnabled : public virtual IPMKorveliumDelegate {
 public:
  virtual bool isIPMDebugEnabled() = 0;
};
class IPMKorveliumDelegate::OpenToaster : public virtual IPMKorveliumDelegate {
 public:
  virtual void openToaster(const std::any& data, const std::shared_ptr<IPMKorvelium>& korvelium) = 0;
};
class IPMKorveliumDelegate::OpenNag : public virtual IPMKorveliumDelegate {
 public:
  virtual void openNag(const std::any& data, const std::shared_ptr<IPMKorvelium>& korvelium) = 0;
};
class IPMKorveliumDelegate::JsonData : public virtual IPMKorveliumDelegate {
 public:
  // A JSON-compatible value (see `foundation::toJSON`).
  virtual std::any jsonData() = 0;
};
class IPMKorveliumDelegate::JsonDataFor : public virtual IPMKorveliumDelegate {
 public:
  // The callback expects a `foundation::AnyDictionary`; anything else reaches the page as null.
  virtual void jsonDataFor(const std::any& data, IPMValueCallback callback) = 0;
};
class IPMKorveliumDelegate::InstallProduct : public virtual IPMKorveliumDelegate {
 public:
  // Product codes: 1 clean-up, 2 VPN, 3 passwords, 4 the web shield.
  virtual void installProduct(std::uint64_t product, IPMResultCallback callback) = 0;
};
class IPMKorveliumDelegate::LoginToAccount : public virtual IPMKorveliumDelegate {
 public:
  virtual void loginToAccount(const std::string& email, const std::map<std::string, std::string>& tokens,
                              const std::optional<std::string>& firstName, const std::optional<std::string>& lastName,
                              bool verified, IPMResultCallback callback) = 0;
};
class IPMKorveliumDelegate::GetAccountInfo : public virtual IPMKorveliumDelegate {
 public:
  // The callback expects a `foundation::AnyDictionary`.
  virtual void getAccountInfoWithCallback(IPMValueCallback callback) = 0;
};
class IPMKorveliumDelegate::GetPartnerLogo : public virtual IPMKorveliumDelegate {
 public:
  // The callback expects a `std::string`.
  virtual void getPartnerLogoWithCallback(IPMValueCallback callback) = 0;
};
class IPMKorveliumDelegate::GetBRTAutoLoginCode : public virtual IPMKorveliumDelegate {
 public:
  // The completion takes the code, or none; it may be called from any thread.
  virtual void getBRTAutoLoginCodeWithCompletion(std::function<void(std::optional<std::string> code)> completion) = 0;
};
class IPMKorveliumDelegate::LoginToBRTAccount : public virtual IPMKorveliumDelegate {
 public:
  virtual void loginToBRTAccountWithToken(const std::string& refreshToken) = 0;
};

// A page's scripting object as the host sees it. Main thread.
class IPMKorveliumProtocol : public virtual foundation::Object {
 public:
  virtual std::string currentUrl() const = 0;
  // Whether the page registered a callback for the close of its window.
  virtual bool onCloseCallbackRegistered() const = 0;
  virtual std::shared_ptr<IPMKorveliumDelegate> delegate() const = 0;
};

// A page's scripting object as its message view uses it. Main thread unless a member says otherwise.
class IPMKorveliumInternalProtocol : public virtual IPMKorveliumProtocol {
 public:
  // Hands `url` with its login-code placeholders replaced to the completion, or none when nothing was
  // replaced. The completion may run on any thread.
  virtual void findAndReplaceBRTPlaceholdersInURL(const foundation::URL& url,
                                                  std::function<void(std::optional<foundation::URL>)> completion) = 0;
  // The page failed to load: its close callback will not be called.
  virtual void viewLoadFailed() = 0;
  // The page's window is closing: the close callback is answered.
  virtual void windowWillClose() = 0;
  // The view showing the page, held weakly.
  virtual std::shared_ptr<IPMViewProtocol> view() const = 0;
  virtual void setView(const std::shared_ptr<IPMViewProtocol>& view) = 0;
  virtual std::optional<std::string> failedUrl() const = 0;
  virtual void setFailedUrl(std::optional<std::string> failedUrl) = 0;
  virtual std::string sessionId() const = 0;
  virtual void setSessionId(std::string sessionId) = 0;
  virtual bool isIPMDebugEnabled() const = 0;
};

}  // namespace ipmwebview
