#pragma once

// The GTK page engine: a real browser engine in a toplevel window of its toolkit. It runs the same
// navigation sequence as the headless engine (action policy, start, response policy, commit, finish),
// with the same failure codes, and hands page script messages to its client with the frame they came
// from. Its pages live in an ephemeral web context: no cookies, cache or storage reach the disk. The
// toolkit's GLib loop is pumped from the main loop. Built only where the engine's package is installed
// (`MOSAICORE_HAVE_GTK_WEB_ENGINE`); usable only where a display can be opened.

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
