#pragma once

// The engine behind a web view: what loads pages, runs the navigation sequence and evaluates scripts.
// A web view talks to its engine only through `WebEngine`, and the engine answers through
// `WebEngineClient`, so that another engine can stand behind the same web views.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/AppKit/Geometry.h"
#include "Platform/Foundation/Error.h"
#include "Platform/WebKit/WebKitTypes.h"

namespace webkit {

// The side of a web view its engine calls. Every call comes on the main thread, never inside the
// `WebEngine` call that caused it.
class WebEngineClient {
 public:
  virtual ~WebEngineClient() = default;

  // The decision handlers may be called from any thread, once; later calls are ignored.
  virtual void engineDecidePolicyForNavigationAction(std::uint64_t navigationID, const NavigationAction& action,
                                                     std::function<void(NavigationActionPolicy)> decisionHandler) = 0;
  virtual void engineDecidePolicyForNavigationResponse(
      std::uint64_t navigationID, const NavigationResponse& response,
      std::function<void(NavigationResponsePolicy)> decisionHandler) = 0;
  virtual void engineDidStartProvisionalNavigation(std::uint64_t navigationID) = 0;
  // A navigation the page started itself (a link, a location change, a form post), which the delegate
  // allowed, starts: the engine names it `navigationID` (never one of `load`'s) and goes on with its
  // response policy, commit and finish as for a load.
  virtual void engineDidStartPageNavigation(std::uint64_t navigationID, const URLRequest& request) = 0;
  virtual void engineDidCommitNavigation(std::uint64_t navigationID) = 0;
  virtual void engineDidFinishNavigation(std::uint64_t navigationID) = 0;
  // A failure before the response was committed (the transfer failed, the response was refused, the
  // load was stopped or replaced).
  virtual void engineDidFailProvisionalNavigation(std::uint64_t navigationID, const foundation::NSError& error) = 0;
  // A failure after commit.
  virtual void engineDidFailNavigation(std::uint64_t navigationID, const foundation::NSError& error) = 0;
  // A message a page's script posted, with the document that posted it: the generation the engine's
  // `documentGeneration` had while that document was shown, taken when the message was posted.
  // The process that ran the page ended: a navigation in progress has been reported failed (with
  // `WKErrorCode::webContentProcessTerminated`), and the shown document is gone.
  virtual void engineWebContentProcessDidTerminate() = 0;
  // The user pressed the close button of the engine's own window (engines with a window only).
  virtual void engineWindowCloseRequested() = 0;
  virtual void engineDidReceiveScriptMessage(const std::string& name, const std::any& body, const FrameInfo& frameInfo,
                                             std::uint64_t documentGeneration) = 0;
};

// How an engine with a window of its own shows the page: the title, the content size, the origin (none:
// centred on the screen) and whether the window can be resized. Its close button is always there.
struct EngineWindowAppearance {
  std::string title;
  appkit::Size contentSize;
  std::optional<appkit::Point> origin;
  bool resizable = false;
};

// The result of a script: its value (in the forms of `ScriptMessage::body`), or the error.
using JavaScriptCompletion =
    std::function<void(const std::any& result, const std::optional<foundation::NSError>& error)>;

// A page engine for one web view. Main thread.
class WebEngine {
 public:
  virtual ~WebEngine() = default;

  virtual void setClient(std::weak_ptr<WebEngineClient> client) = 0;
  // Starts a navigation named `navigationID`; a navigation in progress is cancelled (it fails with
  // `URLErrorCode::cancelled`). The sequence runs later: action policy, response policy, commit, finish.
  virtual void load(std::uint64_t navigationID, const URLRequest& request) = 0;
  // Cancels the navigation in progress, if any (it fails with `URLErrorCode::cancelled`).
  virtual void stopLoading() = 0;
  // Evaluates `script` in the current document; the completion (which may be empty) runs later on the
  // main thread.
  virtual void evaluateJavaScript(const std::string& script, JavaScriptCompletion completion) = 0;
  // Evaluates `script` only in the document of `documentGeneration`, without a result: nothing runs when
  // another document has replaced it, even one that the engine has not reported yet.
  virtual void evaluateJavaScriptInDocument(std::uint64_t documentGeneration, const std::string& script) = 0;

  // Shows the engine's own window, where it has one, as `appearance` says, or hides it; an engine without
  // a window ignores both. The window starts hidden.
  virtual void showWindow(const EngineWindowAppearance& appearance) = 0;
  virtual void hideWindow() = 0;
  // Whether the page's background is drawn; off, what is behind the page shows where the page is
  // transparent.
  virtual void setDrawsBackground(bool drawsBackground) = 0;

  // The address of the committed document, none before the first commit.
  virtual std::optional<foundation::URL> committedURL() const = 0;
  // Counts the documents committed so far: it changes whenever another document replaces the shown one.
  virtual std::uint64_t documentGeneration() const = 0;
  virtual bool isLoading() const = 0;
};

using WebEngineFactory = std::function<std::shared_ptr<WebEngine>()>;

// Makes the engine of a new web view: the installed factory's, else a headless engine with the default
// transport. Main thread.
std::shared_ptr<WebEngine> makeDefaultWebEngine();
// Installs the factory of the process (null restores the headless default). Tests use it to put their
// own transport behind the views that code under test creates. Main thread.
void setDefaultWebEngineFactory(WebEngineFactory factory);

// The page engines a process can choose from: the headless one (the default) and the GTK one, which
// shows pages in real windows of its toolkit.
enum class WebEngineKind { headless, gtk };
// "headless" or "gtk"; none for any other name.
std::optional<WebEngineKind> webEngineKindFromName(std::string_view name);
// Whether web views can use `kind`: the headless engine always; the GTK engine when the framework was
// built with it and a display can be opened (the first call opens it). Main thread.
bool isWebEngineAvailable(WebEngineKind kind);
// Makes `kind` the engine of the web views made from now on (through the default factory); answers
// false, changing nothing, when it is not available. Selecting the headless engine, the default, only
// undoes an earlier selection of the GTK engine: a factory the application installed stays. Main thread.
bool selectWebEngine(WebEngineKind kind);

}  // namespace webkit
