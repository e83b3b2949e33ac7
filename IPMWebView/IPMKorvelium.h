#pragma once

// The scripting object of one message page: its addresses, its session, its close callback, and the
// functions the page may call through the script bridge, most of which it hands to the host's delegate.

#include <any>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "IPMWebView/IPMJSBridgeCallback.h"
#include "IPMWebView/IPMKorveliumProtocols.h"
#include "IPMWebView/IPMViewProtocols.h"

namespace ipmwebview {

// One row of the export table: a function name the page uses and the method it calls. `enabled` may be
// changed from any thread.
struct IPMKorveliumJSExport {
  IPMKorveliumJSExport(std::uint64_t export_, std::string selector, std::string name, bool hasCallback)
      : hasCallback(hasCallback), export_(export_), selector(std::move(selector)), name(std::move(name)) {}
  IPMKorveliumJSExport(const IPMKorveliumJSExport&) = delete;
  IPMKorveliumJSExport& operator=(const IPMKorveliumJSExport&) = delete;

  // For a method of one argument: whether that argument is the answer channel rather than the data.
  const bool hasCallback;
  std::atomic<bool> enabled{true};
  const std::uint64_t export_;
  // The method's selector ("showToaster:withCallback:"); its colons count its arguments.
  const std::string selector;
  const std::string name;
};

// The page's scripting object. Held strongly by its view and bridge; it holds its view and delegate
// weakly. Main thread unless a member says otherwise.
class IPMKorvelium : public virtual IPMKorveliumInternalProtocol, public std::enable_shared_from_this<IPMKorvelium> {
 public:
  // A scripting object of `url`, the replacement of `failedURL` when given, in session `sessionId`. An
  // empty address or session identifier, or no delegate, stops the process.
  static std::shared_ptr<IPMKorvelium> create(const std::string& url, const std::optional<std::string>& failedURL,
                                              const std::string& sessionId,
                                              const std::shared_ptr<IPMKorveliumDelegate>& delegate);
  // A new session with a random identifier.
  static std::shared_ptr<IPMKorvelium> create(const std::string& url,
                                              const std::shared_ptr<IPMKorveliumDelegate>& delegate);
  // A page opened from another: `korvelium`'s session and delegate. A scripting object of another kind
  // stops the process ("Invalid object passed").
  static std::shared_ptr<IPMKorvelium> create(const std::string& url,
                                              const std::shared_ptr<IPMKorveliumProtocol>& korvelium);
  static std::shared_ptr<IPMKorvelium> create(const std::string& url, const std::optional<std::string>& failedURL,
                                              const std::shared_ptr<IPMKorveliumProtocol>& korvelium);

  // The export table, built once; walked in order.
  static const std::deque<IPMKorveliumJSExport>& exportTable();
  static std::unique_ptr<IPMKorveliumJSExport> createExport(std::uint64_t export_, std::string selector,
                                                            std::string name, bool hasCallback);
  // Enables or disables every row of `export_`, for every page. Any thread.
  static void JSExport(std::uint64_t export_, bool enable);
  // The first enabled row named `name`, or null. Any thread.
  static const IPMKorveliumJSExport* jsExportForName(std::string_view name);
  static bool isSelectorExcludedFromWebScript(std::string_view selector);
  static std::optional<std::string> webScriptNameForSelector(std::string_view selector);

  // Whether the object has the method `selector`, and calls it with `arguments` (the page's data as
  // `std::any`, the answer channel as `std::shared_ptr<IPMJSBridgeCallback>`).
  bool respondsToSelector(std::string_view selector) const;
  void performSelector(std::string_view selector, const std::vector<std::any>& arguments);

  // IPMKorveliumProtocol
  std::string currentUrl() const override { return currentUrl_; }
  bool onCloseCallbackRegistered() const override { return onCloseCallback_ != nullptr; }
  std::shared_ptr<IPMKorveliumDelegate> delegate() const override { return delegate_.lock(); }

  // IPMKorveliumInternalProtocol
  void findAndReplaceBRTPlaceholdersInURL(const foundation::URL& url,
                                          std::function<void(std::optional<foundation::URL>)> completion) override;
  void viewLoadFailed() override { dontReportCloseEvent(); }
  void windowWillClose() override;
  std::shared_ptr<IPMViewProtocol> view() const override { return view_.lock(); }
  void setView(const std::shared_ptr<IPMViewProtocol>& view) override { view_ = view; }
  std::optional<std::string> failedUrl() const override { return failedUrl_; }
  void setFailedUrl(std::optional<std::string> failedUrl) override { failedUrl_ = std::move(failedUrl); }
  std::string sessionId() const override { return sessionId_; }
  void setSessionId(std::string sessionId) override { sessionId_ = std::move(sessionId); }
  bool isIPMDebugEnabled() const override;

  const std::shared_ptr<IPMJSBridgeCallback>& onCloseCallback() const { return onCloseCallback_; }
  void dontReportCloseEvent() { onCloseCallback_.reset(); }

  // Replaces every login-code placeholder in `url` with the delegate's code; the callback gets the new
  // address, or none. Only https addresses on the message server's host are given the code. The
  // callback may run on any thread.
  void findAndReplaceBRTAutoLoginCodeInURL(const foundation::URL& url,
                                           std::function<void(std::optional<foundation::URL>)> callback);

  // Answer callbacks for the host: they may be called from any thread and answer on the main queue,
  // while the page's view exists.
  IPMResultCallback createCallbackWithObject(const std::shared_ptr<IPMJSBridgeCallback>& channel);
  IPMValueCallback createValueCallbackWithObject(const std::shared_ptr<IPMJSBridgeCallback>& channel,
                                                 const std::type_info& expected);

  // The functions of the export table.
  void closeWindow();
  void openMainWindow();
  void navigateInBrowser(const std::any& data);
  void navigateInProgram(const std::any& data);
  void actionInProgram(const std::any& data);
  void triggerToaster(const std::any& data);
  void showToaster(const std::any& data, const std::shared_ptr<IPMJSBridgeCallback>& callback);
  void openNag(const std::any& data);
  void currentUrlWithCallback(const std::shared_ptr<IPMJSBridgeCallback>& callback);
  void failedUrlWithCallback(const std::shared_ptr<IPMJSBridgeCallback>& callback);
  void jsonRequestWithCallback(const std::shared_ptr<IPMJSBridgeCallback>& callback);
  void jsonDataFor(const std::any& data, const std::shared_ptr<IPMJSBridgeCallback>& callback);
  void registerWindowCloseCallback(const std::shared_ptr<IPMJSBridgeCallback>& callback);
  void installCleanupWithCallback(const std::shared_ptr<IPMJSBridgeCallback>& callback);
  void installVPNWithCallback(const std::shared_ptr<IPMJSBridgeCallback>& callback);
  void installPasswordsWithCallback(const std::shared_ptr<IPMJSBridgeCallback>& callback);
  void installKWSWithCallback(const std::shared_ptr<IPMJSBridgeCallback>& callback);
  void installProduct(std::uint64_t product, const std::shared_ptr<IPMJSBridgeCallback>& callback);
  void isMenubarIconVisibleWithCallback(const std::shared_ptr<IPMJSBridgeCallback>& callback);
  void loginToAccount(const std::any& data, const std::shared_ptr<IPMJSBridgeCallback>& callback);
  void getAccountInfoWithCallback(const std::shared_ptr<IPMJSBridgeCallback>& callback);
  void isImplemented(const std::any& data, const std::shared_ptr<IPMJSBridgeCallback>& callback);
  void loginToBRTAccount(const std::any& data);
  void getPartnerLogoWithCallback(const std::shared_ptr<IPMJSBridgeCallback>& callback);

 private:
  IPMKorvelium(std::string url, std::optional<std::string> failedURL, std::string sessionId,
               std::weak_ptr<IPMKorveliumDelegate> delegate);
  template <class Protocol>
  std::shared_ptr<Protocol> delegateFor() const {
    return std::dynamic_pointer_cast<Protocol>(delegate_.lock());
  }

  std::optional<std::string> failedUrl_;
  std::weak_ptr<IPMViewProtocol> view_;
  std::string sessionId_;
  std::string currentUrl_;
  std::shared_ptr<IPMJSBridgeCallback> onCloseCallback_;
  std::weak_ptr<IPMKorveliumDelegate> delegate_;
};

// The placeholder the delegate's login code replaces.
inline constexpr std::string_view kAutoLoginCodePlaceholder = "__AUTO-LOGIN-CODE__";

}  // namespace ipmwebview
