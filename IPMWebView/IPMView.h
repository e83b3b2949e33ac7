#pragma once

// The message view: a web view that loads its scripting object's page, has it measured, hands it to its
// display and replaces it once when it fails; and the one navigation delegate of all message views with
// its registry of views.

#include <memory>
#include <optional>
#include <vector>

#include "IPMWebView/IPMJSBridge.h"
#include "IPMWebView/IPMKorveliumProtocols.h"
#include "IPMWebView/IPMViewProtocols.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/WebKit/WebView.h"

namespace ipmwebview {

// A web view showing one message page. Always owned by a `std::shared_ptr`. Main thread.
class IPMView : public webkit::WebView, public virtual IPMViewProtocol {
 public:
  // A view of `korvelium`'s page, which starts loading at once. A scripting object that is not an
  // `IPMKorveliumInternalProtocol` stops the process ("Invalid object passed").
  static std::shared_ptr<IPMView> create(const std::shared_ptr<foundation::Object>& korvelium,
                                         const std::shared_ptr<IPMDisplayProtocol>& display);
  ~IPMView() override;

  // Takes `korvelium` as the view's scripting object and loads its page.
  void setupWithKorvelium(const std::shared_ptr<IPMKorveliumInternalProtocol>& korvelium);
  // A measurement of the page: the width, the height or both.
  void sizeValueDelivered(std::optional<double> width, std::optional<double> height);
  // Hands the view to its display the first time.
  void IPMdisplay();
  void IPMwillClose() override;
  // Takes the view from its display.
  void IPMclose();
  // The page failed: stop, and show the display's replacement page when it offers one.
  void IPMdestroy();

  bool displayed() const { return displayed_; }
  void setDisplayed(bool displayed) { displayed_ = displayed; }
  const std::shared_ptr<IPMJSBridge>& jsBridge() const { return jsBridge_; }
  std::optional<double> requiredWidth() const { return requiredWidth_; }
  std::optional<double> requiredHeight() const { return requiredHeight_; }

  // IPMViewProtocol
  appkit::Size requiredSize() const override { return requiredSize_; }
  std::shared_ptr<webkit::WebView> webView() override;
  std::shared_ptr<IPMKorveliumInternalProtocol> korvelium() const override { return korvelium_; }
  std::shared_ptr<IPMDisplayProtocol> display() const override { return display_.lock(); }
  std::shared_ptr<foundation::Object> context() const override { return context_; }
  void setContext(std::shared_ptr<foundation::Object> context) override { context_ = std::move(context); }

 private:
  IPMView(std::shared_ptr<webkit::WebViewConfiguration> configuration, std::weak_ptr<IPMDisplayProtocol> display);
  std::shared_ptr<IPMView> self();

  bool displayed_ = false;
  std::shared_ptr<foundation::Object> context_;
  std::shared_ptr<IPMJSBridge> jsBridge_;
  std::shared_ptr<IPMKorveliumInternalProtocol> korvelium_;
  std::weak_ptr<IPMDisplayProtocol> display_;
  std::optional<double> requiredWidth_;
  std::optional<double> requiredHeight_;
  appkit::Size requiredSize_;
};

// A weak reference to a message view in the registry.
struct WKWeakViewHolder {
  std::weak_ptr<IPMView> object;
};

// The navigation delegate of every message view. Its registry of views is guarded by the serial queue
// "ipm". Main thread; the placeholder completion of a navigation action may run on any thread.
class WKWebViewNavigationDelegate : public webkit::NavigationDelegate,
                                    public std::enable_shared_from_this<WKWebViewNavigationDelegate> {
 public:
  WKWebViewNavigationDelegate();

  // Registers `view` and becomes its navigation delegate.
  void manageView(const std::shared_ptr<IPMView>& view);
  // Takes `view` (and any view that is gone) out of the registry; answers whether it was registered.
  bool isValid(const std::shared_ptr<IPMView>& view);
  // The first failure of a registered view replaces its page.
  void destroy(const std::shared_ptr<IPMView>& view);
  void startDeterminingContentSizeFor(const std::shared_ptr<IPMView>& view);
  // The registered views that still exist.
  std::vector<std::shared_ptr<IPMView>> managedViews() const;

  void decidePolicyForNavigationAction(const std::shared_ptr<webkit::WebView>& webView,
                                       const webkit::NavigationAction& navigationAction,
                                       std::function<void(webkit::NavigationActionPolicy)> decisionHandler) override;
  void decidePolicyForNavigationResponse(
      const std::shared_ptr<webkit::WebView>& webView, const webkit::NavigationResponse& navigationResponse,
      std::function<void(webkit::NavigationResponsePolicy)> decisionHandler) override;
  void didFinishNavigation(const std::shared_ptr<webkit::WebView>& webView,
                           const std::shared_ptr<webkit::Navigation>& navigation) override;
  void didFailProvisionalNavigation(const std::shared_ptr<webkit::WebView>& webView,
                                    const std::shared_ptr<webkit::Navigation>& navigation,
                                    const foundation::NSError& error) override;
  void didFailNavigation(const std::shared_ptr<webkit::WebView>& webView,
                         const std::shared_ptr<webkit::Navigation>& navigation,
                         const foundation::NSError& error) override;
  // A displayed page whose process ended is closed as a failed page: its close callback is not called.
  // (A load in progress has failed already, which leads to the replacement page.)
  void webContentProcessDidTerminate(const std::shared_ptr<webkit::WebView>& webView) override;

 private:
  void failed(const std::shared_ptr<webkit::WebView>& webView, const foundation::NSError& error);

  std::vector<WKWeakViewHolder> objects_;
  std::shared_ptr<dispatch::DispatchQueue> syncQueue_;
};

// The shared delegates of message views.
class IPMViewDelegates {
 public:
  static IPMViewDelegates& sharedInstance();
  const std::shared_ptr<WKWebViewNavigationDelegate>& navigationDelegate() const { return navigationDelegate_; }

 private:
  IPMViewDelegates();
  std::shared_ptr<WKWebViewNavigationDelegate> navigationDelegate_;
};

}  // namespace ipmwebview
