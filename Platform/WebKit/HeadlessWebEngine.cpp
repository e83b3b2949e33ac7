/*
 * Simulates a web view without a window by walking one navigation at a time through action policy,
 * provisional fetch, response policy, commit and finish. `current_` holds the navigation in
 * progress and its stage, while `document_` holds the page shown and changes only at commit, so
 * the old page stays visible to scripts until then. Work crosses between steps through the main
 * queue, and each delayed step checks that its navigation is still current before touching
 * `current_`. Scripts and script messages are tied to a document by its generation number. The
 * default-engine factory at the top is separate process-wide state.
 */
#include "Platform/WebKit/HeadlessWebEngine.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/Number.h"
#include "Platform/WebKit/Detail/EngineSupport.h"

namespace webkit {

using detail::cancelledError;
using detail::onceOnMain;

namespace {

// The mutex guards only reads and writes of `factory`, never a call to it.
struct DefaultFactory {
  std::mutex mutex;
  WebEngineFactory factory;
};
// Allocated once and never deleted, so it stays usable by code that runs during static destruction
// at exit.
DefaultFactory& defaultFactory() {
  static auto* instance = new DefaultFactory();
  return *instance;
}

}  // namespace

// Falls back to a `HeadlessWebEngine` both when no factory is set and when the factory returns
// null.
std::shared_ptr<WebEngine> makeDefaultWebEngine() {
  dispatch::preconditionOnMainThread();
  WebEngineFactory factory;
  {
    std::lock_guard lock(defaultFactory().mutex);
    // Copied so that the call below happens with the lock released; a factory that itself calls
    // `setDefaultWebEngineFactory` would otherwise deadlock.
    factory = defaultFactory().factory;
  }
  if (factory) {
    if (auto engine = factory()) return engine;
  }
  return HeadlessWebEngine::create();
}

// Passing an empty factory brings back the headless default for engines made afterwards; existing
// engines are unaffected.
void setDefaultWebEngineFactory(WebEngineFactory factory) {
  dispatch::preconditionOnMainThread();
  std::lock_guard lock(defaultFactory().mutex);
  defaultFactory().factory = std::move(factory);
}

// Shared ownership is required: the queued steps reach the engine through `weak_from_this()`,
// which yields nothing usable for an object not held by a `shared_ptr`.
std::shared_ptr<HeadlessWebEngine> HeadlessWebEngine::create(Options options) {
  dispatch::preconditionOnMainThread();
  return std::shared_ptr<HeadlessWebEngine>(new HeadlessWebEngine(std::move(options)));
}

HeadlessWebEngine::HeadlessWebEngine(Options options) : options_(std::move(options)) {
  if (!options_.transport) options_.transport = std::make_shared<DefaultPageTransport>();
}

// While a load is still before its commit, this gives the address of the previous page.
std::optional<foundation::URL> HeadlessWebEngine::committedURL() const {
  dispatch::preconditionOnMainThread();
  if (!document_) return std::nullopt;
  return document_->url;
}

// Queues a step that is dropped if the engine has died or another navigation has taken over. A
// step may therefore dereference `current_` without checking it.
void HeadlessWebEngine::post(std::uint64_t navigationID, std::function<void(HeadlessWebEngine&)> step) {
  dispatch::DispatchQueue::main()->async([weak = weak_from_this(), navigationID, step = std::move(step)] {
    auto engine = weak.lock();
    if (engine && engine->isCurrent(navigationID)) step(*engine);
  });
}

// Replaces any navigation in progress. The client is asked only in a later main-queue turn, so
// `load` returns before any callback for this navigation.
void HeadlessWebEngine::load(std::uint64_t navigationID, const URLRequest& request) {
  dispatch::preconditionOnMainThread();
  cancelCurrent();
  current_ = Pending{navigationID, request, Stage::actionPolicy, {}, std::nullopt};
  post(navigationID, [navigationID](HeadlessWebEngine& engine) {
    auto client = engine.client();
    if (!client) return;
    // The source frame describes the document shown at this moment, not the address being loaded.
    NavigationAction action{engine.current_->request, NavigationType::other, engine.mainFrame()};
    client->engineDecidePolicyForNavigationAction(
        navigationID, action,
        onceOnMain<NavigationActionPolicy>(
            [weak = engine.weak_from_this(), navigationID](NavigationActionPolicy policy) {
              auto self = weak.lock();
              if (self && self->isCurrent(navigationID)) self->decidedAction(policy);
            }));
  });
}

void HeadlessWebEngine::decidedAction(NavigationActionPolicy policy) {
  if (policy == NavigationActionPolicy::cancel) {
    // A refused action never starts: the platform reports nothing for it.
    current_.reset();
    return;
  }
  current_->stage = Stage::provisional;
  // Copied before the client is called, because the callback may stop or replace the navigation
  // and leave `current_` empty.
  const std::uint64_t navigationID = current_->navigationID;
  if (auto client = this->client()) client->engineDidStartProvisionalNavigation(navigationID);
  if (!isCurrent(navigationID)) return;  // the delegate started another load
  auto completion = [weak = weak_from_this(), navigationID](std::optional<PageLoad> page,
                                                            std::optional<foundation::NSError> error) {
    // The transport may answer on any thread, or inside `load`: the outcome is taken on the main queue.
    dispatch::DispatchQueue::main()->async([weak, navigationID, page = std::move(page), error = std::move(error)] {
      auto engine = weak.lock();
      // The stage test makes a second answer from the transport harmless: the first one has
      // already moved the navigation to `responsePolicy` or ended it.
      if (engine && engine->isCurrent(navigationID) && engine->current_->stage == Stage::provisional) {
        engine->fetched(page, error);
      }
    });
  };
  auto cancel = options_.transport->load(current_->request, std::move(completion));
  // `current_` is checked again because it may have changed during the transport's call; the
  // cancel function must not be attached to a different navigation.
  if (isCurrent(navigationID)) current_->cancelFetch = std::move(cancel);
}

void HeadlessWebEngine::fetched(std::optional<PageLoad> page, std::optional<foundation::NSError> error) {
  const std::uint64_t navigationID = current_->navigationID;
  auto client = this->client();
  if (!page) {
    // Cleared before the client hears of the failure, so a `load` made inside that callback does
    // not find this navigation and cancel it too.
    current_.reset();
    if (client) {
      client->engineDidFailProvisionalNavigation(
          navigationID, error.value_or(foundation::NSError(URLErrorDomain, URLErrorCode::cannotFindHost)));
    }
    return;
  }
  current_->stage = Stage::responsePolicy;
  current_->page = std::move(page);
  if (!client) return;
  NavigationResponse response{current_->page->response, true};
  client->engineDecidePolicyForNavigationResponse(
      navigationID, response,
      onceOnMain<NavigationResponsePolicy>([weak = weak_from_this(), navigationID](NavigationResponsePolicy policy) {
        auto self = weak.lock();
        if (self && self->isCurrent(navigationID)) self->decidedResponse(policy);
      }));
}

void HeadlessWebEngine::decidedResponse(NavigationResponsePolicy policy) {
  const std::uint64_t navigationID = current_->navigationID;
  auto client = this->client();
  if (policy == NavigationResponsePolicy::cancel) {
    current_.reset();
    if (client) {
      client->engineDidFailProvisionalNavigation(
          navigationID, foundation::NSError(WebKitErrorDomain, WebKitError::frameLoadInterruptedByPolicyChange));
    }
    return;
  }
  // Set before the client is told of the commit: if it starts another load there, `cancelCurrent`
  // reports a failure after commit rather than a provisional one.
  current_->stage = Stage::committed;
  PageLoad page = std::move(*current_->page);
  current_->page.reset();
  // Braced initialisers are evaluated left to right, so the url is read before the response is
  // moved from.
  document_ = HeadlessDocument{page.response.url, std::move(page.response), std::move(page.body), ++generation_};
  if (client) client->engineDidCommitNavigation(navigationID);
  // Finish comes in a later turn, leaving a window after commit in which `stopLoading` or another
  // `load` can still turn it into a failure.
  post(navigationID, [navigationID](HeadlessWebEngine& engine) {
    engine.current_.reset();
    if (auto client = engine.client()) client->engineDidFinishNavigation(navigationID);
  });
}

// Ends the navigation at once but reports it later. When `load` calls this, the cancellation is
// queued ahead of the new navigation's policy question.
void HeadlessWebEngine::cancelCurrent() {
  if (!current_) return;
  Pending cancelled = std::move(*current_);
  // Emptied before `cancelFetch` runs, so code reached from the transport sees no navigation in
  // progress.
  current_.reset();
  if (cancelled.cancelFetch) cancelled.cancelFetch();
  // A navigation still waiting for the action policy has not started: nothing is reported for it.
  if (cancelled.stage == Stage::actionPolicy) return;
  const bool committed = cancelled.stage == Stage::committed;
  dispatch::DispatchQueue::main()->async([weak = weak_from_this(), cancelled = std::move(cancelled), committed] {
    auto engine = weak.lock();
    if (!engine) return;
    auto client = engine->client();
    if (!client) return;
    if (committed) {
      client->engineDidFailNavigation(cancelled.navigationID, cancelledError(cancelled.request));
    } else {
      client->engineDidFailProvisionalNavigation(cancelled.navigationID, cancelledError(cancelled.request));
    }
  });
}

void HeadlessWebEngine::stopLoading() {
  dispatch::preconditionOnMainThread();
  cancelCurrent();
}

// A configured evaluator answers everything. Without one, only the two exact size scripts succeed,
// and only with a document shown; the rest gives a script exception. Sizes round to the nearest
// integer, so a layout width of 320.5 yields 321, and a missing layout function yields a default
// `Size`.
ScriptResult HeadlessWebEngine::evaluate(const std::string& script) const {
  const HeadlessDocument* shown = document();
  if (options_.evaluator) return options_.evaluator(script, shown);
  if (shown && (script == "document.body.offsetWidth;" || script == "document.body.offsetHeight;")) {
    appkit::Size size = options_.layout ? options_.layout(*shown) : appkit::Size{};
    double value = script == "document.body.offsetWidth;" ? size.width : size.height;
    return ScriptResult{foundation::Number(static_cast<std::int64_t>(std::lround(value))), std::nullopt};
  }
  return ScriptResult{{}, foundation::NSError(WKErrorDomain, WKErrorCode::javaScriptExceptionOccurred)};
}

// The script is recorded and evaluated even with no completion. The queued completion holds no
// reference to the engine, so it is delivered even if the engine has gone by then.
void HeadlessWebEngine::evaluateJavaScript(const std::string& script, JavaScriptCompletion completion) {
  dispatch::preconditionOnMainThread();
  // The script runs now, in the document shown now; its result arrives later.
  scripts_.push_back(
      EvaluatedScript{script, document_ ? std::optional<std::uint64_t>(document_->generation) : std::nullopt});
  ScriptResult result = evaluate(script);
  if (!completion) return;
  dispatch::DispatchQueue::main()->async(
      [completion = std::move(completion), result = std::move(result)] { completion(result.value, result.error); });
}

// A stale generation is dropped silently and not recorded: with document 3 shown, a script meant
// for document 2 leaves no entry in `scripts_`.
void HeadlessWebEngine::evaluateJavaScriptInDocument(std::uint64_t documentGeneration, const std::string& script) {
  dispatch::preconditionOnMainThread();
  if (document_ && document_->generation == documentGeneration) evaluateJavaScript(script, nullptr);
}

// Before the first commit only `isMainFrame` is set; address and origin keep their defaults.
FrameInfo HeadlessWebEngine::mainFrame() const {
  dispatch::preconditionOnMainThread();
  FrameInfo frame;
  frame.isMainFrame = true;
  if (document_) {
    frame.requestURL = document_->url;
    frame.securityOrigin = SecurityOrigin::fromURL(document_->url);
  }
  return frame;
}

void HeadlessWebEngine::postScriptMessage(const std::string& name, std::any body) {
  dispatch::preconditionOnMainThread();
  postScriptMessage(name, std::move(body), mainFrame());
}

// Takes the frame from the caller, so a message can be posted as a sub-frame's. `sender` is
// captured now: if document 3 commits while a message from document 2 waits, the client still
// receives 2.
void HeadlessWebEngine::postScriptMessage(const std::string& name, std::any body, FrameInfo frameInfo) {
  dispatch::preconditionOnMainThread();
  // The message belongs to the document shown now, whatever is shown when it is handled.
  dispatch::DispatchQueue::main()->async(
      [weak = weak_from_this(), name, body = std::move(body), frameInfo = std::move(frameInfo), sender = generation_] {
        auto engine = weak.lock();
        if (!engine) return;
        if (auto client = engine->client()) client->engineDidReceiveScriptMessage(name, body, frameInfo, sender);
      });
}

}  // namespace webkit
