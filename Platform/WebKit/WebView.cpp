#include "Platform/WebKit/WebView.h"

#include <utility>

#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/NSException.h"
#include "Platform/Foundation/Number.h"

namespace webkit {

void NavigationDelegate::decidePolicyForNavigationAction(const std::shared_ptr<WebView>&, const NavigationAction&,
                                                         std::function<void(NavigationActionPolicy)> decisionHandler) {
  decisionHandler(NavigationActionPolicy::allow);
}
void NavigationDelegate::decidePolicyForNavigationResponse(
    const std::shared_ptr<WebView>&, const NavigationResponse&,
    std::function<void(NavigationResponsePolicy)> decisionHandler) {
  decisionHandler(NavigationResponsePolicy::allow);
}
void NavigationDelegate::didStartProvisionalNavigation(const std::shared_ptr<WebView>&,
                                                       const std::shared_ptr<Navigation>&) {}
void NavigationDelegate::didCommitNavigation(const std::shared_ptr<WebView>&, const std::shared_ptr<Navigation>&) {}
void NavigationDelegate::didFinishNavigation(const std::shared_ptr<WebView>&, const std::shared_ptr<Navigation>&) {}
void NavigationDelegate::didFailProvisionalNavigation(const std::shared_ptr<WebView>&,
                                                      const std::shared_ptr<Navigation>&, const foundation::NSError&) {}
void NavigationDelegate::didFailNavigation(const std::shared_ptr<WebView>&, const std::shared_ptr<Navigation>&,
                                           const foundation::NSError&) {}
void NavigationDelegate::webContentProcessDidTerminate(const std::shared_ptr<WebView>&) {}

std::shared_ptr<WebView> WebView::create(appkit::Rect frame, std::shared_ptr<WebViewConfiguration> configuration) {
  dispatch::preconditionOnMainThread();
  auto view = std::shared_ptr<WebView>(new WebView(frame, std::move(configuration)));
  view->attachEngine();
  return view;
}

WebView::WebView(appkit::Rect frame, std::shared_ptr<WebViewConfiguration> configuration)
    : appkit::View(frame), configuration_(configuration ? std::move(configuration) : WebViewConfiguration::create()) {
  engine_ = configuration_->engineFactory ? configuration_->engineFactory() : makeDefaultWebEngine();
  if (!engine_) engine_ = makeDefaultWebEngine();
}

WebView::~WebView() {
  // The engine may outlive the view in a pending block; it must find no client then.
  engine_->setClient({});
  engine_->stopLoading();
}

void WebView::attachEngine() {
  std::shared_ptr<WebEngineClient> client(self(), static_cast<WebEngineClient*>(this));
  engine_->setClient(client);
}

std::shared_ptr<WebView> WebView::self() { return std::static_pointer_cast<WebView>(shared_from_this()); }

std::shared_ptr<Navigation> WebView::load(const URLRequest& request) {
  dispatch::preconditionOnMainThread();
  auto navigation = std::make_shared<Navigation>(nextNavigationID_++, request);
  navigations_[navigation->identifier()] = navigation;
  engine_->load(navigation->identifier(), request);
  return navigation;
}

void WebView::stopLoading() {
  dispatch::preconditionOnMainThread();
  engine_->stopLoading();
}
bool WebView::isLoading() const {
  dispatch::preconditionOnMainThread();
  return engine_->isLoading();
}
std::optional<foundation::URL> WebView::url() const {
  dispatch::preconditionOnMainThread();
  return engine_->committedURL();
}
std::uint64_t WebView::documentGeneration() const {
  dispatch::preconditionOnMainThread();
  return engine_->documentGeneration();
}

void WebView::evaluateJavaScript(const std::string& script, JavaScriptCompletion completion) {
  dispatch::preconditionOnMainThread();
  engine_->evaluateJavaScript(script, std::move(completion));
}

void WebView::evaluateJavaScriptInDocument(std::uint64_t documentGeneration, const std::string& script) {
  dispatch::preconditionOnMainThread();
  engine_->evaluateJavaScriptInDocument(documentGeneration, script);
}

void WebView::setValue(const std::any& value, std::string_view forKey) {
  dispatch::preconditionOnMainThread();
  const auto* number = std::any_cast<foundation::Number>(&value);
  if (forKey != "drawsBackground" || number == nullptr) {
    foundation::NSException("NSUnknownKeyException",
                            "this view is not key value coding-compliant for the key " + std::string(forKey))
        .raise();
  }
  drawsBackground_ = number->boolValue();
  engine_->setDrawsBackground(drawsBackground_);
}

void WebView::showInWindow(const std::shared_ptr<appkit::Window>& window, bool centred) {
  dispatch::preconditionOnMainThread();
  shownIn_ = window;
  const appkit::Rect frame = window->frame();
  EngineWindowAppearance appearance{window->title(), frame.size, std::nullopt, false};
  if (!centred) appearance.origin = frame.origin;
  engine_->showWindow(appearance);
}

void WebView::hideFromWindow() {
  dispatch::preconditionOnMainThread();
  shownIn_.reset();
  engine_->hideWindow();
}

void WebView::engineWebContentProcessDidTerminate() {
  dispatch::preconditionOnMainThread();
  if (auto delegate = navigationDelegate()) delegate->webContentProcessDidTerminate(self());
}

void WebView::engineWindowCloseRequested() {
  dispatch::preconditionOnMainThread();
  // The window showing the view closes through its own path, which takes the view from it; a view shown
  // in no window only hides the engine's.
  if (auto window = shownIn_.lock()) {
    window->performClose();
  } else {
    engine_->hideWindow();
  }
}

std::shared_ptr<Navigation> WebView::navigation(std::uint64_t navigationID) const {
  auto found = navigations_.find(navigationID);
  return found == navigations_.end() ? nullptr : found->second;
}

std::shared_ptr<Navigation> WebView::endNavigation(std::uint64_t navigationID) {
  auto found = navigations_.find(navigationID);
  if (found == navigations_.end()) return nullptr;
  auto navigation = std::move(found->second);
  navigations_.erase(found);
  return navigation;
}

void WebView::engineDecidePolicyForNavigationAction(std::uint64_t, const NavigationAction& action,
                                                    std::function<void(NavigationActionPolicy)> decisionHandler) {
  dispatch::preconditionOnMainThread();
  if (auto delegate = navigationDelegate()) {
    delegate->decidePolicyForNavigationAction(self(), action, std::move(decisionHandler));
  } else {
    decisionHandler(NavigationActionPolicy::allow);
  }
}

void WebView::engineDecidePolicyForNavigationResponse(std::uint64_t, const NavigationResponse& response,
                                                      std::function<void(NavigationResponsePolicy)> decisionHandler) {
  dispatch::preconditionOnMainThread();
  if (auto delegate = navigationDelegate()) {
    delegate->decidePolicyForNavigationResponse(self(), response, std::move(decisionHandler));
  } else {
    decisionHandler(NavigationResponsePolicy::allow);
  }
}

void WebView::engineDidStartProvisionalNavigation(std::uint64_t navigationID) {
  dispatch::preconditionOnMainThread();
  auto delegate = navigationDelegate();
  if (auto started = navigation(navigationID); delegate && started)
    delegate->didStartProvisionalNavigation(self(), started);
}

void WebView::engineDidStartPageNavigation(std::uint64_t navigationID, const URLRequest& request) {
  dispatch::preconditionOnMainThread();
  navigations_[navigationID] = std::make_shared<Navigation>(navigationID, request);
  engineDidStartProvisionalNavigation(navigationID);
}

void WebView::engineDidCommitNavigation(std::uint64_t navigationID) {
  dispatch::preconditionOnMainThread();
  auto delegate = navigationDelegate();
  if (auto committed = navigation(navigationID); delegate && committed)
    delegate->didCommitNavigation(self(), committed);
}

void WebView::engineDidFinishNavigation(std::uint64_t navigationID) {
  dispatch::preconditionOnMainThread();
  auto finished = endNavigation(navigationID);
  if (auto delegate = navigationDelegate(); delegate && finished) delegate->didFinishNavigation(self(), finished);
}

void WebView::engineDidFailProvisionalNavigation(std::uint64_t navigationID, const foundation::NSError& error) {
  dispatch::preconditionOnMainThread();
  auto failed = endNavigation(navigationID);
  if (auto delegate = navigationDelegate(); delegate && failed)
    delegate->didFailProvisionalNavigation(self(), failed, error);
}

void WebView::engineDidFailNavigation(std::uint64_t navigationID, const foundation::NSError& error) {
  dispatch::preconditionOnMainThread();
  auto failed = endNavigation(navigationID);
  if (auto delegate = navigationDelegate(); delegate && failed) delegate->didFailNavigation(self(), failed, error);
}

void WebView::engineDidReceiveScriptMessage(const std::string& name, const std::any& body, const FrameInfo& frameInfo,
                                            std::uint64_t documentGeneration) {
  dispatch::preconditionOnMainThread();
  configuration_->userContentController->deliver(ScriptMessage{name, body, frameInfo, self(), documentGeneration});
}

}  // namespace webkit
