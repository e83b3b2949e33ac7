#pragma once

// The GTK page engine: a real browser engine in a toplevel window of its toolkit. It runs the same
// navigation sequence as the headless engine (action policy, start, response policy, commit, finish),
// with the same failure codes, and hands page script messages to its client with the frame they came
// from. Its pages live in an ephemeral web context: no cookies, cache or storage reach the disk. The
// toolkit's GLib loop is pumped from the main loop. Built only where the engine's package is installed
// (`MOSAICORE_HAVE_GTK_WEB_ENGINE`); usable only where a display can be opened.
//
// What it guarantees:
// - Every main-frame navigation goes through the client's decisions: a `load`, and every navigation the
//   page starts itself (a link, a location change, a form post, a reload) with each of its redirects.
//   A `load` is asked before it starts. The engine does not say which frame the other navigation
//   actions target, so they are asked when the main frame starts (or is redirected) and before their
//   response is taken: their request has gone out by then, and nothing of it is shown unless the
//   client allows both the action and the response. A refused page navigation is stopped and never
//   reported as started.
// - Every main-frame response goes through the client's response decision.
// - Each script message names the document that posted it, taken when the engine receives it, before
//   it waits on the main queue; `evaluateJavaScriptInDocument` runs a script only in that document,
//   checked in the page itself (a token the document drew), so that it never runs in the next document
//   even when the engine has not reported that document's commit yet.
// - When the page's process ends, a navigation in progress fails with
//   `WKErrorCode::webContentProcessTerminated` and the client hears of the end; the next load starts
//   another process.
// - The window stays hidden until `showWindow`, which gives it the title, the content size and the
//   place asked for; its close button only tells the client (`engineWindowCloseRequested`), which
//   decides whether the window goes.
//
// What it cannot:
// - Sub-frame loads (an iframe's address, its links and redirects) go ahead without the client's
//   decisions; only their script messages reach the client, marked as a sub-frame's.
// - Fragment navigations within the shown document and history changes by script do not load a
//   document and are not navigations here.
// - A page's script sees the token of its own document; it can use it only to refuse its own answers.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/WebKit/WebEngine.h"

namespace webkit {

// A GTK engine for one web view. Main thread.
class GtkWebEngine : public WebEngine, public std::enable_shared_from_this<GtkWebEngine> {
 public:
  // Whether a display can be opened. The first call opens it and hooks the toolkit's loop into the main
  // loop (`dispatch::MainLoop::setPump`).
  static bool isAvailable();
  // A new engine with its window hidden, or null when the engine is not available.
  static std::shared_ptr<GtkWebEngine> create();
  ~GtkWebEngine() override;

  void setClient(std::weak_ptr<WebEngineClient> client) override;
  void load(std::uint64_t navigationID, const URLRequest& request) override;
  void stopLoading() override;
  void evaluateJavaScript(const std::string& script, JavaScriptCompletion completion) override;
  void evaluateJavaScriptInDocument(std::uint64_t documentGeneration, const std::string& script) override;
  void showWindow(const EngineWindowAppearance& appearance) override;
  void hideWindow() override;
  void setDrawsBackground(bool drawsBackground) override;
  std::optional<foundation::URL> committedURL() const override;
  std::uint64_t documentGeneration() const override;
  bool isLoading() const override;

  // The toolkit's window (a `GtkWindow*`) and web view (a `WebKitWebView*`), for tests that act on them
  // as the user would.
  void* toolkitWindow() const;
  void* toolkitView() const;

  struct State;

 private:
  GtkWebEngine();
  std::unique_ptr<State> state_;
};

}  // namespace webkit
