#pragma once

// The headless page engine: it fetches pages through a `PageTransport` and runs a navigation's steps
// (action policy, start, response policy, commit, finish) on the main queue, each step a block of its
// own and never inside the call that started it. Nothing is parsed or rendered: a document is the
// fetched response and body, its body's size comes from a layout function, and scripts go to an
// evaluator that tests may replace. Tests post the page's script messages through it.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AppKit/Geometry.h"
#include "Platform/WebKit/PageTransport.h"
#include "Platform/WebKit/WebEngine.h"

namespace webkit {

// One committed page. A value; main thread.
struct HeadlessDocument {
  foundation::URL url;
  URLResponse response;
  foundation::Data body;
  std::uint64_t generation = 0;
};

// What a script gives back: a value in the forms of `ScriptMessage::body`, or an error.
struct ScriptResult {
  std::any value;
  std::optional<foundation::NSError> error;
};

// A script evaluated by the headless engine, with the document it ran in (none before any commit).
struct EvaluatedScript {
  std::string script;
  std::optional<std::uint64_t> documentGeneration;
};

// A headless engine for one web view. Main thread, except where a member says otherwise.
class HeadlessWebEngine : public WebEngine, public std::enable_shared_from_this<HeadlessWebEngine> {
 public:
  struct Options {
    // Null: `DefaultPageTransport`.
    std::shared_ptr<PageTransport> transport;
    // The size of a document's body; null: 0 by 0.
    std::function<appkit::Size(const HeadlessDocument&)> layout;
    // Evaluates scripts; null: the built-in one, which answers "document.body.offsetWidth;" and
    // "document.body.offsetHeight;" from the layout and fails any other script with
    // `WKErrorCode::javaScriptExceptionOccurred`.
    std::function<ScriptResult(const std::string& script, const HeadlessDocument* document)> evaluator;
  };

  static std::shared_ptr<HeadlessWebEngine> create(Options options = {});

  void setClient(std::weak_ptr<WebEngineClient> client) override { client_ = std::move(client); }
  // Pages run no scripts here: every navigation is a `load`.
  void load(std::uint64_t navigationID, const URLRequest& request) override;
  void stopLoading() override;
  void evaluateJavaScript(const std::string& script, JavaScriptCompletion completion) override;
  void evaluateJavaScriptInDocument(std::uint64_t documentGeneration, const std::string& script) override;
  // Nothing is shown: the window calls do nothing.
  void showWindow(const EngineWindowAppearance&) override {}
  void hideWindow() override {}
  void setDrawsBackground(bool) override {}
  std::optional<foundation::URL> committedURL() const override;
  std::uint64_t documentGeneration() const override { return generation_; }
  bool isLoading() const override { return current_.has_value(); }

  // The committed document, or null.
  const HeadlessDocument* document() const { return document_ ? &*document_ : nullptr; }
  // Every script evaluated so far, in order.
  const std::vector<EvaluatedScript>& evaluatedScripts() const { return scripts_; }
  void clearEvaluatedScripts() { scripts_.clear(); }

  // As the page's script would: posts `body` to the channel `name` from the main frame of the committed
  // document, which the message names as its sender. Delivered later, on the main queue.
  void postScriptMessage(const std::string& name, std::any body);
  // The same from the frame `frameInfo` describes.
  void postScriptMessage(const std::string& name, std::any body, FrameInfo frameInfo);
  // The main frame of the committed document (its address and origin), or an empty frame before any
  // commit.
  FrameInfo mainFrame() const;

 private:
  enum class Stage { actionPolicy, provisional, responsePolicy, committed };
  struct Pending {
    std::uint64_t navigationID;
    URLRequest request;
    Stage stage = Stage::actionPolicy;
    std::function<void()> cancelFetch;
    std::optional<PageLoad> page;
  };

  explicit HeadlessWebEngine(Options options);
  std::shared_ptr<WebEngineClient> client() const { return client_.lock(); }
  // Runs `step` on the main queue while navigation `navigationID` is still the one in progress.
  void post(std::uint64_t navigationID, std::function<void(HeadlessWebEngine&)> step);
  bool isCurrent(std::uint64_t navigationID) const { return current_ && current_->navigationID == navigationID; }
  void cancelCurrent();
  void decidedAction(NavigationActionPolicy policy);
  void fetched(std::optional<PageLoad> page, std::optional<foundation::NSError> error);
  void decidedResponse(NavigationResponsePolicy policy);
  ScriptResult evaluate(const std::string& script) const;

  Options options_;
  std::weak_ptr<WebEngineClient> client_;
  std::optional<Pending> current_;
  std::optional<HeadlessDocument> document_;
  std::uint64_t generation_ = 0;
  std::vector<EvaluatedScript> scripts_;
};

}  // namespace webkit
