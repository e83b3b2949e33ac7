#include "IPMWebView/IPMView.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/Number.h"

namespace ipmwebview {

namespace {

double measured(const std::any& result, const std::optional<foundation::NSError>& error) {
  if (error) return 0;
  const auto* number = std::any_cast<foundation::Number>(&result);
  return number ? number->doubleValue() : 0;
}

// A file page may be shown only when its file can be read.
bool isReachableFile(const std::string& address) {
  auto url = foundation::URL::string(address);
  return url && url->isFileURL() && ::access(url->path().c_str(), R_OK) == 0;
}

}  // namespace

// The view -----------------------------------------------------------------------------------------------

std::shared_ptr<IPMView> IPMView::create(const std::shared_ptr<foundation::Object>& korvelium,
                                         const std::shared_ptr<IPMDisplayProtocol>& display) {
  dispatch::preconditionOnMainThread();
  auto internal = std::dynamic_pointer_cast<IPMKorveliumInternalProtocol>(korvelium);
  if (!internal) foundation::fatalError("Invalid object passed");
  auto view = std::shared_ptr<IPMView>(new IPMView(webkit::WebViewConfiguration::create(), display));
  view->attachEngine();
  view->jsBridge_ = IPMJSBridge::create(korvelium);
  view->configuration()->userContentController->addScriptMessageHandler(view->jsBridge_, kKorveliumChannel);
  view->setAllowsBackForwardNavigationGestures(false);
  IPMViewDelegates::sharedInstance().navigationDelegate()->manageView(view);
  view->setupWithKorvelium(internal);
  return view;
}

IPMView::IPMView(std::shared_ptr<webkit::WebViewConfiguration> configuration, std::weak_ptr<IPMDisplayProtocol> display)
    : webkit::WebView(appkit::Rect::zero(), std::move(configuration)), display_(std::move(display)) {}

IPMView::~IPMView() { setNavigationDelegate(nullptr); }

std::shared_ptr<IPMView> IPMView::self() { return std::static_pointer_cast<IPMView>(shared_from_this()); }

std::shared_ptr<webkit::WebView> IPMView::webView() {
  dispatch::preconditionOnMainThread();
  return self();
}

void IPMView::setupWithKorvelium(const std::shared_ptr<IPMKorveliumInternalProtocol>& korvelium) {
  dispatch::preconditionOnMainThread();
  korvelium_ = korvelium;
  korvelium_->setView(self());
  jsBridge_->setKorvelium(korvelium_);
  if (auto url = foundation::URL::string(korvelium_->currentUrl())) load(webkit::URLRequest(*url));
}

void IPMView::sizeValueDelivered(std::optional<double> width, std::optional<double> height) {
  dispatch::preconditionOnMainThread();
  if (width) requiredWidth_ = width;
  if (height) requiredHeight_ = height;
  if (!requiredWidth_ || !requiredHeight_) return;
  requiredSize_ = appkit::Size{static_cast<float>(*requiredWidth_), static_cast<float>(*requiredHeight_)};
  IPMdisplay();
}

void IPMView::IPMdisplay() {
  dispatch::preconditionOnMainThread();
  if (displayed_) return;
  if (auto target = display()) target->displayView(self());
  displayed_ = true;
}

void IPMView::IPMwillClose() {
  dispatch::preconditionOnMainThread();
  stopLoading();
  if (korvelium_) korvelium_->windowWillClose();
  IPMclose();
}

void IPMView::IPMclose() {
  dispatch::preconditionOnMainThread();
  if (auto target = display()) target->closeView(self());
  displayed_ = false;
  hideFromWindow();
}

void IPMView::IPMdestroy() {
  dispatch::preconditionOnMainThread();
  stopLoading();
  if (!korvelium_) return;
  korvelium_->viewLoadFailed();
  auto target = display();
  auto replacement = target ? target->loadFailedForView(self()) : std::nullopt;
  std::string failed = korvelium_->failedUrl().value_or(korvelium_->currentUrl());
  if (!replacement || replacement->empty()) return;
  setupWithKorvelium(IPMKorvelium::create(*replacement, failed, korvelium_));
}

// The navigation delegate ----------------------------------------------------------------------------------

IPMViewDelegates& IPMViewDelegates::sharedInstance() {
  static auto* instance = new IPMViewDelegates();
  return *instance;
}

IPMViewDelegates::IPMViewDelegates() : navigationDelegate_(std::make_shared<WKWebViewNavigationDelegate>()) {}

WKWebViewNavigationDelegate::WKWebViewNavigationDelegate() : syncQueue_(dispatch::DispatchQueue::create("ipm")) {}

void WKWebViewNavigationDelegate::manageView(const std::shared_ptr<IPMView>& view) {
  dispatch::preconditionOnMainThread();
  view->setNavigationDelegate(shared_from_this());
  syncQueue_->sync([&] { objects_.push_back(WKWeakViewHolder{view}); });
}

bool WKWebViewNavigationDelegate::isValid(const std::shared_ptr<IPMView>& view) {
  dispatch::preconditionOnMainThread();
  bool found = false;
  std::vector<WKWeakViewHolder> kept;
  for (const auto& holder : objects_) {
    auto held = holder.object.lock();
    if (!held) continue;
    if (held == view) {
      found = true;
      continue;
    }
    kept.push_back(holder);
  }
  objects_ = std::move(kept);
  return found;
}

void WKWebViewNavigationDelegate::destroy(const std::shared_ptr<IPMView>& view) {
  dispatch::preconditionOnMainThread();
  bool registered = false;
  syncQueue_->sync([&] { registered = isValid(view); });
  if (registered) view->IPMdestroy();
}

std::vector<std::shared_ptr<IPMView>> WKWebViewNavigationDelegate::managedViews() const {
  dispatch::preconditionOnMainThread();
  std::vector<std::shared_ptr<IPMView>> views;
  syncQueue_->sync([&] {
    for (const auto& holder : objects_) {
      if (auto view = holder.object.lock()) views.push_back(std::move(view));
    }
  });
  return views;
}

void WKWebViewNavigationDelegate::startDeterminingContentSizeFor(const std::shared_ptr<IPMView>& view) {
  dispatch::preconditionOnMainThread();
  std::weak_ptr<IPMView> weak = view;
  view->evaluateJavaScript("document.body.offsetHeight;", [weak](const std::any& result, const auto& error) {
    if (auto shown = weak.lock()) shown->sizeValueDelivered(std::nullopt, measured(result, error));
  });
  view->evaluateJavaScript("document.body.offsetWidth;", [weak](const std::any& result, const auto& error) {
    if (auto shown = weak.lock()) shown->sizeValueDelivered(measured(result, error), std::nullopt);
  });
}

void WKWebViewNavigationDelegate::decidePolicyForNavigationAction(
    const std::shared_ptr<webkit::WebView>& webView, const webkit::NavigationAction& navigationAction,
    std::function<void(webkit::NavigationActionPolicy)> decisionHandler) {
  dispatch::preconditionOnMainThread();
  auto view = std::dynamic_pointer_cast<IPMView>(webView);
  auto korvelium = view ? view->korvelium() : nullptr;
  // Only the page's own frame is given the login code; a sub-frame's address is left as it is.
  if (!korvelium || !navigationAction.targetFrame.isMainFrame) {
    decisionHandler(webkit::NavigationActionPolicy::allow);
    return;
  }
  std::weak_ptr<IPMView> weak = view;
  korvelium->findAndReplaceBRTPlaceholdersInURL(navigationAction.request.url,
                                                [weak, decisionHandler](std::optional<foundation::URL> replaced) {
                                                  if (!replaced) {
                                                    decisionHandler(webkit::NavigationActionPolicy::allow);
                                                    return;
                                                  }
                                                  decisionHandler(webkit::NavigationActionPolicy::cancel);
                                                  dispatch::DispatchQueue::main()->async([weak, url = *replaced] {
                                                    if (auto shown = weak.lock()) shown->load(webkit::URLRequest(url));
                                                  });
                                                });
}

void WKWebViewNavigationDelegate::decidePolicyForNavigationResponse(
    const std::shared_ptr<webkit::WebView>& webView, const webkit::NavigationResponse& navigationResponse,
    std::function<void(webkit::NavigationResponsePolicy)> decisionHandler) {
  dispatch::preconditionOnMainThread();
  const webkit::URLResponse& response = navigationResponse.response;
  bool allowed = false;
  if (response.isHTTP()) {
    const int status = *response.statusCode;
    allowed = status >= 200 && status <= 299 && status != 204 &&
              (response.expectedContentLength > 0 || response.expectedContentLength == -1);
  } else {
    auto view = std::dynamic_pointer_cast<IPMView>(webView);
    auto korvelium = view ? view->korvelium() : nullptr;
    allowed = korvelium && isReachableFile(korvelium->currentUrl());
  }
  decisionHandler(allowed ? webkit::NavigationResponsePolicy::allow : webkit::NavigationResponsePolicy::cancel);
}

void WKWebViewNavigationDelegate::didFinishNavigation(const std::shared_ptr<webkit::WebView>& webView,
                                                      const std::shared_ptr<webkit::Navigation>&) {
  dispatch::preconditionOnMainThread();
  webView->setValue(foundation::Number(false), "drawsBackground");
  if (auto view = std::dynamic_pointer_cast<IPMView>(webView)) startDeterminingContentSizeFor(view);
}

void WKWebViewNavigationDelegate::failed(const std::shared_ptr<webkit::WebView>& webView,
                                         const foundation::NSError& error) {
  // The view's own stop or a load that replaced this one is not the page failing; a refused response is.
  if (webkit::isCancellation(error)) return;
  if (auto view = std::dynamic_pointer_cast<IPMView>(webView)) destroy(view);
}

void WKWebViewNavigationDelegate::didFailProvisionalNavigation(const std::shared_ptr<webkit::WebView>& webView,
                                                               const std::shared_ptr<webkit::Navigation>&,
                                                               const foundation::NSError& error) {
  dispatch::preconditionOnMainThread();
  failed(webView, error);
}

void WKWebViewNavigationDelegate::webContentProcessDidTerminate(const std::shared_ptr<webkit::WebView>& webView) {
  dispatch::preconditionOnMainThread();
  auto view = std::dynamic_pointer_cast<IPMView>(webView);
  if (!view || !view->displayed()) return;
  if (auto korvelium = view->korvelium()) korvelium->viewLoadFailed();
  view->IPMclose();
}

void WKWebViewNavigationDelegate::didFailNavigation(const std::shared_ptr<webkit::WebView>& webView,
                                                    const std::shared_ptr<webkit::Navigation>&,
                                                    const foundation::NSError& error) {
  dispatch::preconditionOnMainThread();
  failed(webView, error);
}

}  // namespace ipmwebview
