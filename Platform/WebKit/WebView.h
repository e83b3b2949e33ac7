#pragma once

// Web views: a view that shows a page loaded by its engine, tells its navigation delegate about each
// navigation and hands the page's script messages to the handlers of its configuration.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Error.h"
#include "Platform/WebKit/WebEngine.h"
#include "Platform/WebKit/WebKitTypes.h"
#include "Platform/WebKit/WebViewConfiguration.h"

namespace webkit {

class WebView;

// Decides about a web view's navigations and hears how they end. Every member has the platform's
// default (allow, or nothing). Called on the main thread; the decision handlers may be called from any
// thread, once.
class NavigationDelegate : public virtual foundation::Object {
 public:
  virtual void decidePolicyForNavigationAction(const std::shared_ptr<WebView>& webView,
                                               const NavigationAction& navigationAction,
                                               std::function<void(NavigationActionPolicy)> decisionHandler);
  virtual void decidePolicyForNavigationResponse(const std::shared_ptr<WebView>& webView,
                                                 const NavigationResponse& navigationResponse,
                                                 std::function<void(NavigationResponsePolicy)> decisionHandler);
  virtual void didStartProvisionalNavigation(const std::shared_ptr<WebView>& webView,
                                             const std::shared_ptr<Navigation>& navigation);
  virtual void didCommitNavigation(const std::shared_ptr<WebView>& webView,
                                   const std::shared_ptr<Navigation>& navigation);
  virtual void didFinishNavigation(const std::shared_ptr<WebView>& webView,
                                   const std::shared_ptr<Navigation>& navigation);
  virtual void didFailProvisionalNavigation(const std::shared_ptr<WebView>& webView,
                                            const std::shared_ptr<Navigation>& navigation,
                                            const foundation::NSError& error);
  virtual void didFailNavigation(const std::shared_ptr<WebView>& webView, const std::shared_ptr<Navigation>& navigation,
                                 const foundation::NSError& error);
  // The process that ran the page ended; a navigation in progress has failed already.
  virtual void webContentProcessDidTerminate(const std::shared_ptr<WebView>& webView);
};

// A view showing one page at a time. Its engine comes from the configuration (or the process's default
// factory). The navigation delegate is held weakly. Always owned by a `std::shared_ptr`. Main thread.
class WebView : public appkit::View, private WebEngineClient {
 public:
  static std::shared_ptr<WebView> create(appkit::Rect frame, std::shared_ptr<WebViewConfiguration> configuration);
  ~WebView() override;

  const std::shared_ptr<WebViewConfiguration>& configuration() const { return configuration_; }

  std::shared_ptr<NavigationDelegate> navigationDelegate() const { return navigationDelegate_.lock(); }
  void setNavigationDelegate(const std::shared_ptr<NavigationDelegate>& delegate) { navigationDelegate_ = delegate; }

  // Starts loading `request`, replacing a load in progress; the navigation's steps come later.
  std::shared_ptr<Navigation> load(const URLRequest& request);
  void stopLoading();
  bool isLoading() const;
  // The address of the shown document, none before the first commit.
  std::optional<foundation::URL> url() const;
  // Changes whenever a newly committed document replaces the shown one.
  std::uint64_t documentGeneration() const;

  // Evaluates `script` in the shown document without waiting; the completion, when given, runs later.
  void evaluateJavaScript(const std::string& script, JavaScriptCompletion completion = nullptr);
  // Evaluates `script` only while the document of `documentGeneration` is shown (see
  // `ScriptMessage::documentGeneration`): an answer to a page never reaches the document after it.
  void evaluateJavaScriptInDocument(std::uint64_t documentGeneration, const std::string& script);

  bool allowsBackForwardNavigationGestures() const { return allowsBackForwardNavigationGestures_; }
  void setAllowsBackForwardNavigationGestures(bool allows) { allowsBackForwardNavigationGestures_ = allows; }
  bool drawsBackground() const { return drawsBackground_; }

  // Shows the page in the engine's own window, where the engine has one, looking like `window`, which
  // shows this view: its title and content size, at its origin or centred. The engine window's close
  // button then closes `window` as its close button would (`performClose`). Without a window of the
  // engine, nothing happens.
  void showInWindow(const std::shared_ptr<appkit::Window>& window, bool centred);
  // Hides the engine's window again.
  void hideFromWindow();

  // Key-value access to the view's settings; the one key is "drawsBackground" (a `foundation::Number`).
  // Any other key or kind raises `foundation::NSException` "NSUnknownKeyException".
  void setValue(const std::any& value, std::string_view forKey);

  // The engine, for tests that drive it.
  const std::shared_ptr<WebEngine>& engine() const { return engine_; }

 protected:
  WebView(appkit::Rect frame, std::shared_ptr<WebViewConfiguration> configuration);
  // Connects the engine to the view; the creating function calls it once the view is owned.
  void attachEngine();

 private:
  std::shared_ptr<WebView> self();
  std::shared_ptr<Navigation> navigation(std::uint64_t navigationID) const;
  std::shared_ptr<Navigation> endNavigation(std::uint64_t navigationID);

  void engineDecidePolicyForNavigationAction(std::uint64_t navigationID, const NavigationAction& action,
                                             std::function<void(NavigationActionPolicy)> decisionHandler) override;
  void engineDecidePolicyForNavigationResponse(std::uint64_t navigationID, const NavigationResponse& response,
                                               std::function<void(NavigationResponsePolicy)> decisionHandler) override;
  void engineDidStartProvisionalNavigation(std::uint64_t navigationID) override;
  void engineDidStartPageNavigation(std::uint64_t navigationID, const URLRequest& request) override;
  void engineDidCommitNavigation(std::uint64_t navigationID) override;
  void engineDidFinishNavigation(std::uint64_t navigationID) override;
  void engineDidFailProvisionalNavigation(std::uint64_t navigationID, const foundation::NSError& error) override;
  void engineDidFailNavigation(std::uint64_t navigationID, const foundation::NSError& error) override;
  void engineWindowCloseRequested() override;
  void engineWebContentProcessDidTerminate() override;
  void engineDidReceiveScriptMessage(const std::string& name, const std::any& body, const FrameInfo& frameInfo,
                                     std::uint64_t documentGeneration) override;

  std::shared_ptr<WebViewConfiguration> configuration_;
  std::shared_ptr<WebEngine> engine_;
  std::weak_ptr<NavigationDelegate> navigationDelegate_;
  std::weak_ptr<appkit::Window> shownIn_;
  std::map<std::uint64_t, std::shared_ptr<Navigation>> navigations_;
  std::uint64_t nextNavigationID_ = 1;
  bool allowsBackForwardNavigationGestures_ = true;
  bool drawsBackground_ = true;
};

}  // namespace webkit
