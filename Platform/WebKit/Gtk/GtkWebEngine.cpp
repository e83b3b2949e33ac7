#include "Platform/WebKit/GtkWebEngine.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/WebKit/Detail/EngineSupport.h"

namespace webkit {

namespace {

// Page scripts post to `window.webkit.messageHandlers.<name>` in their own script world. The engine
// reports no frame for a message posted there, so that world only hands the message on, through an
// event on the frame's document, to a script of an isolated world of ours, which adds what it knows of
// its frame (main frame or not, and the address) and posts to the one real handler. A page cannot
// reach that handler, nor make one frame's message look like another's: a frame's script reaches
// another frame's document only when it is of the same origin, which gives it that frame's powers
// anyway. Both scripts name the event "mosaicore-script-message".
//
// Each document draws a token of its own, which its messages carry; an answer runs in the page only when
// the document shown where it arrives holds that token (`kDocumentCheck`). So an answer never reaches the
// next document, even one whose commit the engine has not reported yet. The page may read its own token
// (it sees the events): that only lets it refuse its own answers.
constexpr const char* kIsolatedWorld = "mosaicore-script-messages";
constexpr const char* kDocumentCheck = "__mosaicoreDocument";
constexpr const char* kRelayChannel = "mosaicoreScriptMessage";

constexpr const char* kPageWorldScript = R"JS((() => {
  const token = Array.from(crypto.getRandomValues(new Uint32Array(4)), (n) => n.toString(16)).join("-");
  Object.defineProperty(window, "__mosaicoreDocument", {
    value: Object.freeze((asked) => asked === token), writable: false, configurable: false, enumerable: false,
  });
  const cache = Object.create(null);
  const handlers = new Proxy(cache, {
    get(target, name) {
      if (typeof name !== "string") return undefined;
      if (!(name in target)) {
        target[name] = Object.freeze({
          postMessage(body) {
            const detail = JSON.stringify({ name, body: body === undefined ? null : body, document: token });
            document.dispatchEvent(new CustomEvent("mosaicore-script-message", { detail }));
          },
        });
      }
      return target[name];
    },
  });
  Object.defineProperty(window, "webkit", {
    value: Object.freeze({ messageHandlers: handlers }), writable: false, configurable: false,
  });
})();)JS";

constexpr const char* kIsolatedWorldScript = R"JS(document.addEventListener("mosaicore-script-message", (event) => {
  if (typeof event.detail !== "string") return;
  window.webkit.messageHandlers.mosaicoreScriptMessage.postMessage(
      { message: event.detail, isMainFrame: window === window.top, url: String(window.location.href) });
});)JS";

// The GLib loop of the toolkit, pumped from the main loop.
class GLibPump : public dispatch::MainLoopPump {
 public:
  bool dispatchPending() override {
    // Enough for a burst of engine messages; a source that is always ready cannot starve the queue.
    constexpr int kCap = 64;
    int ran = 0;
    while (ran < kCap && g_main_context_iteration(nullptr, FALSE)) ++ran;
    return ran > 0;
  }

  void waitUntil(dispatch::DispatchTime deadline) override {
    if (deadline == dispatch::DispatchTime::distantFuture()) {
      g_main_context_iteration(nullptr, TRUE);
      return;
    }
    double seconds = deadline.secondsSince(dispatch::DispatchTime::now());
    if (seconds <= 0) return;
    // Deadlines of the main loop are kept with a time-out source of their own.
    auto milliseconds = static_cast<guint>(std::min(std::ceil(seconds * 1000.0), 86400000.0));
    GSource* timeout = g_timeout_source_new(milliseconds);
    g_source_set_callback(
        timeout, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(timeout, nullptr);
    g_main_context_iteration(nullptr, TRUE);
    g_source_destroy(timeout);
    g_source_unref(timeout);
  }

  // g_main_context_wakeup is safe from any thread; one that comes before the wait makes it return.
  void wakeUp() override { g_main_context_wakeup(nullptr); }
};

WebKitWebContext* ephemeralContext() {
  // One context for the process: its web process and network process are shared by the views.
  static WebKitWebContext* context = webkit_web_context_new_ephemeral();
  return context;
}

// A document token as the page-world script draws it.
bool isToken(const std::string& text) {
  return !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) || c == '-';
  });
}

std::optional<foundation::URL> parseURL(const char* text) {
  if (text == nullptr) return std::nullopt;
  return foundation::URL::string(text);
}

// The engine's failures in the codes the headless engine reports.
foundation::NSError translate(const GError* error, const char* failingURI) {
  std::string domain = g_quark_to_string(error->domain);
  std::int64_t code = error->code;
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    domain = URLErrorDomain;
    switch (error->code) {
      case WEBKIT_NETWORK_ERROR_CANCELLED:
        code = URLErrorCode::cancelled;
        break;
      case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST:
        code = URLErrorCode::fileDoesNotExist;
        break;
      case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL:
        code = URLErrorCode::unsupportedURL;
        break;
      default:
        code = foundation::URLError::cannotConnectToHost;
        break;
    }
  } else if (error->domain == WEBKIT_POLICY_ERROR) {
    // The policy codes are the engine error codes of the web-view layer (102: interrupted by policy).
    domain = WebKitErrorDomain;
  } else if (error->domain == G_IO_ERROR) {
    domain = URLErrorDomain;
    switch (error->code) {
      case G_IO_ERROR_CANCELLED:
        code = URLErrorCode::cancelled;
        break;
      case G_IO_ERROR_TIMED_OUT:
        code = foundation::URLError::timedOut;
        break;
      case G_IO_ERROR_HOST_NOT_FOUND:
        code = URLErrorCode::cannotFindHost;
        break;
      case G_IO_ERROR_CONNECTION_CLOSED:
        code = foundation::URLError::networkConnectionLost;
        break;
      default:
        code = foundation::URLError::cannotConnectToHost;
        break;
    }
  } else if (error->domain == G_RESOLVER_ERROR) {
    domain = URLErrorDomain;
    code = URLErrorCode::cannotFindHost;
  }
  foundation::AnyDictionary userInfo{{foundation::NSLocalizedDescriptionKey, std::string(error->message)}};
  if (failingURI != nullptr) userInfo["NSErrorFailingURLStringKey"] = std::string(failingURI);
  return foundation::NSError(domain, code, std::move(userInfo));
}

NavigationType navigationType(WebKitNavigationType type) {
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
      return NavigationType::linkActivated;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
      return NavigationType::formSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
      return NavigationType::backForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
      return NavigationType::reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return NavigationType::formResubmitted;
    default:
      return NavigationType::other;
  }
}

URLResponse translate(WebKitURIResponse* response, const URLRequest& request) {
  URLResponse translated(parseURL(webkit_uri_response_get_uri(response)).value_or(request.url));
  if (const char* mime = webkit_uri_response_get_mime_type(response)) translated.mimeType = mime;
  guint64 length = webkit_uri_response_get_content_length(response);
  translated.expectedContentLength = length == 0 ? -1 : static_cast<std::int64_t>(length);
  if (SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response)) {
    translated.statusCode = static_cast<int>(webkit_uri_response_get_status_code(response));
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) translated.headerFields.emplace_back(name, value);
    if (const char* announced = soup_message_headers_get_one(headers, "Content-Length")) {
      translated.expectedContentLength = std::strtoll(announced, nullptr, 10);
    }
  }
  return translated;
}

// A script's value in the forms of `ScriptMessage::body`; undefined and values without a JSON form
// give an empty value.
std::any toAny(JSCValue* value) {
  if (value == nullptr || jsc_value_is_undefined(value)) return {};
  gchar* json = jsc_value_to_json(value, 0);
  if (json == nullptr) return {};
  std::any result;
  try {
    result = foundation::toAny(foundation::parseJSON(json));
  } catch (const foundation::Error&) {
  }
  g_free(json);
  return result;
}

}  // namespace

struct GtkWebEngine::State {
  enum class Stage { actionPolicy, provisional, responsePolicy, committing, committed };
  struct Pending {
    std::uint64_t navigationID;
    URLRequest request;
    Stage stage = Stage::actionPolicy;
    // The engine's decision we answer for the delegate, while it is asked.
    WebKitPolicyDecision* decision = nullptr;
    // A navigation the page started itself; its client hears of it once the delegate allowed it.
    bool pageStarted = false;
    // The delegate is deciding about the main frame's start (a navigation the page started) or about
    // a redirect: the response waits in `decision`, and a failure in `heldFailure`, until it allows.
    bool awaitingAction = false;
    std::optional<foundation::NSError> heldFailure;
  };

  std::weak_ptr<GtkWebEngine> owner;
  std::weak_ptr<WebEngineClient> client;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  GCancellable* scripts = nullptr;
  std::optional<Pending> current;
  // Cancellations the engine is still to report for loads this engine stopped or replaced: those were
  // reported already.
  int stoppedLoads = 0;
  std::optional<foundation::URL> committedURL;
  std::uint64_t generation = 0;
  // Identifiers of the navigations pages start themselves: apart from those of `load`.
  std::uint64_t nextPageNavigation = std::uint64_t{1} << 63;
  // The kind of the latest navigation action, for a page-started navigation asked about at its start.
  NavigationType lastActionType = NavigationType::other;
  std::optional<foundation::URL> lastActionURL;
  // The address of the latest action that went ahead unasked and is not a redirect, until a start of the
  // main frame takes it: only such an action can start a navigation of the page's own (the engine may
  // report the start of a stopped `load` late).
  std::optional<foundation::URL> unaskedActionURL;
  // The token of the shown document (`generation`), from its first main-frame message.
  std::optional<std::string> documentToken;
  std::uint64_t tokenGeneration = 0;

  bool isCurrent(std::uint64_t navigationID) const { return current && current->navigationID == navigationID; }

  // Runs `call` with the client on the main queue, later, while the engine lives.
  void notify(std::function<void(WebEngineClient&)> call) {
    dispatch::DispatchQueue::main()->async([owner = owner, call = std::move(call)] {
      auto engine = owner.lock();
      if (!engine) return;
      if (auto client = engine->state_->client.lock()) call(*client);
    });
  }

  // Asks the client one of its decisions about navigation `navigationID`, on the main queue; `decided`
  // takes the answer while that navigation is still the current one.
  template <class Policy, class Asked, class Ask>
  void askClient(std::uint64_t navigationID, Asked asked, Ask ask, void (State::*decided)(Policy)) {
    notify([this, navigationID, asked = std::move(asked), ask, decided](WebEngineClient& client) {
      if (!isCurrent(navigationID)) return;
      (client.*ask)(navigationID, asked,
                    detail::onceOnMain<Policy>([owner = owner, navigationID, decided](Policy policy) {
                      auto engine = owner.lock();
                      if (engine && engine->state_->isCurrent(navigationID)) (engine->state_.get()->*decided)(policy);
                    }));
    });
  }

  void dropDecision() {
    if (current && current->decision) {
      webkit_policy_decision_ignore(current->decision);
      g_object_unref(current->decision);
      current->decision = nullptr;
    }
  }

  FrameInfo mainFrame() const {
    FrameInfo frame;
    frame.isMainFrame = true;
    if (committedURL) {
      frame.requestURL = committedURL;
      frame.securityOrigin = SecurityOrigin::fromURL(*committedURL);
    }
    return frame;
  }

  void cancelCurrent() {
    if (!current) return;
    const bool asked = current->stage == Stage::actionPolicy || (current->pageStarted && current->awaitingAction);
    dropDecision();
    Pending cancelled = std::move(*current);
    current.reset();
    // A navigation still waiting for the action policy has not started: nothing is reported for it.
    if (asked) return;
    // A committed document replaced by another load reports no failure of its own.
    if (cancelled.stage != Stage::committed) ++stoppedLoads;
    const bool committed = cancelled.stage == Stage::committed;
    notify([cancelled = std::move(cancelled), committed](WebEngineClient& client) {
      if (committed) {
        client.engineDidFailNavigation(cancelled.navigationID, detail::cancelledError(cancelled.request));
      } else {
        client.engineDidFailProvisionalNavigation(cancelled.navigationID, detail::cancelledError(cancelled.request));
      }
    });
  }

  gboolean decideNavigation(WebKitNavigationPolicyDecision* decision) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
    lastActionType = navigationType(webkit_navigation_action_get_navigation_type(action));
    lastActionURL = parseURL(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    // The first action after `load` is the load's own, asked before it starts. The engine does not say
    // which frame any other action targets: those go ahead here, and the main frame's are asked when the
    // main frame starts or is redirected (`loadChanged`), before any response of theirs is taken.
    if (!current || current->stage != Stage::actionPolicy || current->decision != nullptr || current->pageStarted ||
        webkit_navigation_action_is_redirect(action)) {
      if (!webkit_navigation_action_is_redirect(action)) unaskedActionURL = lastActionURL;
      webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
      return TRUE;
    }
    unaskedActionURL.reset();
    current->decision = WEBKIT_POLICY_DECISION(g_object_ref(decision));
    const std::uint64_t navigationID = current->navigationID;
    NavigationAction asked{current->request, navigationType(webkit_navigation_action_get_navigation_type(action)),
                           mainFrame()};
    askClient<NavigationActionPolicy>(navigationID, std::move(asked),
                                      &WebEngineClient::engineDecidePolicyForNavigationAction, &State::decidedAction);
    return TRUE;
  }

  // Asks the delegate about the main frame's start or redirect to `url`, while the load goes on as far
  // as its response.
  void askMainFrameAction(const URLRequest& request) {
    current->awaitingAction = true;
    const std::uint64_t navigationID = current->navigationID;
    NavigationAction asked{request, current->pageStarted ? lastActionType : NavigationType::other, mainFrame()};
    askClient<NavigationActionPolicy>(navigationID, std::move(asked),
                                      &WebEngineClient::engineDecidePolicyForNavigationAction,
                                      &State::decidedMainFrameAction);
  }

  void decidedMainFrameAction(NavigationActionPolicy policy) {
    if (!current->awaitingAction) return;
    current->awaitingAction = false;
    const std::uint64_t navigationID = current->navigationID;
    const bool started = !current->pageStarted;
    if (policy == NavigationActionPolicy::cancel) {
      const bool failed = current->heldFailure.has_value();
      dropDecision();
      current.reset();
      if (!failed) {
        ++stoppedLoads;
        webkit_web_view_stop_loading(view);
      }
      // A refused page navigation never started; a refused redirect ends a started one.
      if (started) {
        notify([navigationID](WebEngineClient& client) {
          client.engineDidFailProvisionalNavigation(
              navigationID, foundation::NSError(WebKitErrorDomain, WebKitError::frameLoadInterruptedByPolicyChange));
        });
      }
      return;
    }
    if (current->pageStarted) {
      current->pageStarted = false;  // from now on an ordinary navigation
      notify([navigationID, request = current->request](WebEngineClient& client) {
        client.engineDidStartPageNavigation(navigationID, request);
      });
    }
    if (current->heldFailure) {
      auto failure = std::move(*current->heldFailure);
      current.reset();
      notify([navigationID, failure = std::move(failure)](WebEngineClient& client) {
        client.engineDidFailProvisionalNavigation(navigationID, failure);
      });
      return;
    }
    if (current->stage == Stage::responsePolicy) askResponse();
  }

  void decidedAction(NavigationActionPolicy policy) {
    if (current->decision == nullptr) return;
    if (policy == NavigationActionPolicy::cancel) {
      // A refused action never starts: the platform reports nothing for it.
      dropDecision();
      current.reset();
      return;
    }
    WebKitPolicyDecision* decision = std::exchange(current->decision, nullptr);
    current->stage = Stage::provisional;
    const std::uint64_t navigationID = current->navigationID;
    webkit_policy_decision_use(decision);
    g_object_unref(decision);
    notify([navigationID](WebEngineClient& client) { client.engineDidStartProvisionalNavigation(navigationID); });
  }

  gboolean decideResponse(WebKitResponsePolicyDecision* decision) {
    if (!webkit_response_policy_decision_is_main_frame_main_resource(decision) || !current ||
        current->stage != Stage::provisional) {
      webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
      return TRUE;
    }
    current->stage = Stage::responsePolicy;
    current->decision = WEBKIT_POLICY_DECISION(g_object_ref(decision));
    // While the delegate decides about the navigation itself, its response waits.
    if (!current->awaitingAction) askResponse();
    return TRUE;
  }

  void askResponse() {
    auto* decision = WEBKIT_RESPONSE_POLICY_DECISION(current->decision);
    const std::uint64_t navigationID = current->navigationID;
    NavigationResponse asked{translate(webkit_response_policy_decision_get_response(decision), current->request), true};
    askClient<NavigationResponsePolicy>(navigationID, std::move(asked),
                                        &WebEngineClient::engineDecidePolicyForNavigationResponse,
                                        &State::decidedResponse);
  }

  void decidedResponse(NavigationResponsePolicy policy) {
    if (current->decision == nullptr) return;
    const std::uint64_t navigationID = current->navigationID;
    if (policy == NavigationResponsePolicy::cancel) {
      // Reported now, as the headless engine does; the engine's own report of it finds no navigation.
      dropDecision();
      current.reset();
      notify([navigationID](WebEngineClient& client) {
        client.engineDidFailProvisionalNavigation(
            navigationID, foundation::NSError(WebKitErrorDomain, WebKitError::frameLoadInterruptedByPolicyChange));
      });
      return;
    }
    WebKitPolicyDecision* decision = std::exchange(current->decision, nullptr);
    current->stage = Stage::committing;
    webkit_policy_decision_use(decision);
    g_object_unref(decision);
  }

  void loadChanged(WebKitLoadEvent event) {
    if (event == WEBKIT_LOAD_STARTED) {
      // The main frame starts a load. One that is not the load in progress is the page's own: asked now.
      // The engine may report the start of a `load` before asking its action policy.
      if (current &&
          (current->stage == Stage::provisional || (current->stage == Stage::actionPolicy && !current->pageStarted))) {
        return;
      }
      // The view's address is still the shown document's here: the address is the action's.
      auto url = std::exchange(unaskedActionURL, std::nullopt);
      if (!url) return;
      cancelCurrent();
      current = Pending{nextPageNavigation++, URLRequest(*url), Stage::provisional, nullptr, true, false, std::nullopt};
      askMainFrameAction(current->request);
    } else if (event == WEBKIT_LOAD_REDIRECTED) {
      // A redirect of the main frame's load: the delegate decides about the new address too.
      if (!current || current->stage != Stage::provisional || current->awaitingAction) return;
      auto url = lastActionURL ? lastActionURL : parseURL(webkit_web_view_get_uri(view));
      if (url) askMainFrameAction(URLRequest(*url));
    } else if (event == WEBKIT_LOAD_COMMITTED) {
      // Another document is shown, whoever started its load.
      committedURL = parseURL(webkit_web_view_get_uri(view));
      ++generation;
      // A load stopped earlier can report nothing more once another document is in.
      stoppedLoads = 0;
      if (current && current->stage == Stage::committing) {
        current->stage = Stage::committed;
        const std::uint64_t navigationID = current->navigationID;
        notify([navigationID](WebEngineClient& client) { client.engineDidCommitNavigation(navigationID); });
      }
    } else if (event == WEBKIT_LOAD_FINISHED && current && current->stage == Stage::committed) {
      const std::uint64_t navigationID = current->navigationID;
      current.reset();
      notify([navigationID](WebEngineClient& client) { client.engineDidFinishNavigation(navigationID); });
    }
  }

  void loadFailed(const char* failingURI, GError* error) {
    if (error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED && stoppedLoads > 0) {
      --stoppedLoads;
      return;
    }
    // Before the delegate allowed the current navigation, failures are those of loads it replaced.
    if (!current || current->stage == Stage::actionPolicy) return;
    if (current->awaitingAction) {
      // Reported once the delegate has allowed the navigation; nothing when it refuses it.
      dropDecision();
      current->heldFailure = translate(error, failingURI);
      return;
    }
    dropDecision();
    const bool committed = current->stage == Stage::committed;
    const std::uint64_t navigationID = current->navigationID;
    current.reset();
    notify([navigationID, committed, failure = translate(error, failingURI)](WebEngineClient& client) {
      if (committed) {
        client.engineDidFailNavigation(navigationID, failure);
      } else {
        client.engineDidFailProvisionalNavigation(navigationID, failure);
      }
    });
  }

  // The page's process ended: the load in progress fails, and the shown document is gone (answers in
  // flight for it are dropped). The next load starts another process.
  void processTerminated() {
    dropDecision();
    stoppedLoads = 0;
    ++generation;
    documentToken.reset();
    if (current) {
      const bool committed = current->stage == Stage::committed;
      const std::uint64_t navigationID = current->navigationID;
      current.reset();
      notify([navigationID, committed](WebEngineClient& client) {
        foundation::NSError failure(WKErrorDomain, WKErrorCode::webContentProcessTerminated,
                                    {{foundation::NSLocalizedDescriptionKey, std::string("the page's process ended")}});
        if (committed) {
          client.engineDidFailNavigation(navigationID, failure);
        } else {
          client.engineDidFailProvisionalNavigation(navigationID, failure);
        }
      });
    }
    notify([](WebEngineClient& client) { client.engineWebContentProcessDidTerminate(); });
  }

  void scriptMessage(JSCValue* value) {
    std::any envelope = toAny(value);
    const auto* fields = std::any_cast<foundation::AnyDictionary>(&envelope);
    if (fields == nullptr) return;
    auto field = [&](const char* key) -> const std::any* {
      auto found = fields->find(key);
      return found == fields->end() ? nullptr : &found->second;
    };
    const auto* message = field("message") ? std::any_cast<std::string>(field("message")) : nullptr;
    const auto* isMainFrame = field("isMainFrame") ? std::any_cast<foundation::Number>(field("isMainFrame")) : nullptr;
    const auto* url = field("url") ? std::any_cast<std::string>(field("url")) : nullptr;
    if (message == nullptr || isMainFrame == nullptr || url == nullptr) return;
    nlohmann::json posted;
    try {
      posted = foundation::parseJSON(*message);
    } catch (const foundation::Error&) {
      return;
    }
    if (!posted.is_object() || !posted.contains("name") || !posted["name"].is_string()) return;
    FrameInfo frame;
    frame.isMainFrame = isMainFrame->boolValue();
    frame.requestURL = foundation::URL::string(*url);
    if (frame.requestURL) frame.securityOrigin = SecurityOrigin::fromURL(*frame.requestURL);
    if (frame.isMainFrame && tokenGeneration != generation && posted.contains("document") &&
        posted["document"].is_string() && isToken(posted["document"].get<std::string>())) {
      documentToken = posted["document"].get<std::string>();
      tokenGeneration = generation;
    }
    std::any body = posted.contains("body") ? foundation::toAny(posted["body"]) : std::any();
    // Stamped here, before the hop to the main queue: the document shown now posted it.
    notify([name = posted["name"].get<std::string>(), body = std::move(body), frame = std::move(frame),
            sender = generation](WebEngineClient& client) {
      client.engineDidReceiveScriptMessage(name, body, frame, sender);
    });
  }
};

namespace {

using State = GtkWebEngine::State;

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  auto* state = static_cast<State*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      return state->decideNavigation(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return state->decideResponse(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    default:
      // No page opens windows of its own.
      webkit_policy_decision_ignore(decision);
      return TRUE;
  }
}

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  static_cast<State*>(data)->loadChanged(event);
}

gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failingURI, GError* error, gpointer data) {
  static_cast<State*>(data)->loadFailed(failingURI, error);
  return TRUE;  // no error page of the engine's own: the delegate decides what to show
}

void onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  static_cast<State*>(data)->processTerminated();
}

gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<State*>(data)->notify([](WebEngineClient& client) { client.engineWindowCloseRequested(); });
  return TRUE;  // the window stays until it is hidden
}

void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  static_cast<State*>(data)->scriptMessage(webkit_javascript_result_get_js_value(result));
}

struct ScriptCall {
  std::weak_ptr<GtkWebEngine> owner;
  JavaScriptCompletion completion;
};

void onScriptFinished(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ScriptCall> call(static_cast<ScriptCall*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  std::any answer;
  std::optional<foundation::NSError> failure;
  const bool gone = error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error != nullptr) {
    failure = foundation::NSError(WKErrorDomain, WKErrorCode::javaScriptExceptionOccurred,
                                  {{foundation::NSLocalizedDescriptionKey, std::string(error->message)}});
    g_error_free(error);
  } else {
    answer = toAny(value);
  }
  if (value != nullptr) g_object_unref(value);
  if (gone || !call->completion || call->owner.expired()) return;
  // Not inside the engine's callback: the completion may release the engine.
  dispatch::DispatchQueue::main()->async([call = std::move(call), answer = std::move(answer),
                                          failure = std::move(failure)] { call->completion(answer, failure); });
}

}  // namespace

bool GtkWebEngine::isAvailable() {
  dispatch::preconditionOnMainThread();
  static std::once_flag once;
  static bool available = false;
  std::call_once(once, [] {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): the environment is only read
    const char* x11 = std::getenv("DISPLAY");
    // NOLINTNEXTLINE(concurrency-mt-unsafe): the environment is only read
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) return;
    if (!gtk_init_check(nullptr, nullptr)) return;
    dispatch::MainLoop::setPump(std::make_shared<GLibPump>());
    available = true;
  });
  return available;
}

std::shared_ptr<GtkWebEngine> GtkWebEngine::create() {
  dispatch::preconditionOnMainThread();
  if (!isAvailable()) return nullptr;
  auto engine = std::shared_ptr<GtkWebEngine>(new GtkWebEngine());
  engine->state_->owner = engine;
  return engine;
}

GtkWebEngine::GtkWebEngine() : state_(std::make_unique<State>()) {
  State& state = *state_;
  state.content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_in_world(state.content, kRelayChannel, kIsolatedWorld);
  std::string detailed = std::string("script-message-received::") + kRelayChannel;
  g_signal_connect(state.content, detailed.c_str(), G_CALLBACK(onScriptMessage), &state);
  WebKitUserScript* page = webkit_user_script_new(kPageWorldScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  WebKitUserScript* relay = webkit_user_script_new_for_world(
      kIsolatedWorldScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      kIsolatedWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(state.content, page);
  webkit_user_content_manager_add_script(state.content, relay);
  webkit_user_script_unref(page);
  webkit_user_script_unref(relay);

  state.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ephemeralContext(),
                                            "user-content-manager", state.content, nullptr));
  g_signal_connect(state.view, "decide-policy", G_CALLBACK(onDecidePolicy), &state);
  g_signal_connect(state.view, "load-changed", G_CALLBACK(onLoadChanged), &state);
  g_signal_connect(state.view, "load-failed", G_CALLBACK(onLoadFailed), &state);
  g_signal_connect(state.view, "web-process-terminated", G_CALLBACK(onProcessTerminated), &state);
  state.scripts = g_cancellable_new();

  // The window stays hidden until the web view is shown in a window of its own (`showWindow`).
  state.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(state.window), GTK_WIDGET(state.view));
  gtk_widget_show(GTK_WIDGET(state.view));
  // The close button asks the web view, which closes the window showing it through that window's path.
  g_signal_connect(state.window, "delete-event", G_CALLBACK(onDeleteEvent), &state);
}

GtkWebEngine::~GtkWebEngine() {
  State& state = *state_;
  state.client.reset();
  state.dropDecision();
  g_signal_handlers_disconnect_by_data(state.view, &state);
  g_signal_handlers_disconnect_by_data(state.content, &state);
  g_signal_handlers_disconnect_by_data(state.window, &state);
  g_cancellable_cancel(state.scripts);
  g_object_unref(state.scripts);
  webkit_web_view_stop_loading(state.view);
  gtk_widget_destroy(state.window);  // and the view in it
  g_object_unref(state.content);
}

void GtkWebEngine::setClient(std::weak_ptr<WebEngineClient> client) {
  dispatch::preconditionOnMainThread();
  state_->client = std::move(client);
}

void GtkWebEngine::load(std::uint64_t navigationID, const URLRequest& request) {
  dispatch::preconditionOnMainThread();
  state_->cancelCurrent();
  state_->current = State::Pending{navigationID, request,     State::Stage::actionPolicy, nullptr, false,
                                   false,        std::nullopt};
  webkit_web_view_load_uri(state_->view, request.url.absoluteString().c_str());
}

void GtkWebEngine::stopLoading() {
  dispatch::preconditionOnMainThread();
  if (!state_->current) return;
  state_->cancelCurrent();
  webkit_web_view_stop_loading(state_->view);
}

void GtkWebEngine::evaluateJavaScript(const std::string& script, JavaScriptCompletion completion) {
  dispatch::preconditionOnMainThread();
  auto* call = new ScriptCall{weak_from_this(), std::move(completion)};
  webkit_web_view_evaluate_javascript(state_->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, state_->scripts, onScriptFinished, call);
}

void GtkWebEngine::evaluateJavaScriptInDocument(std::uint64_t documentGeneration, const std::string& script) {
  dispatch::preconditionOnMainThread();
  if (documentGeneration != state_->generation) return;
  // Without a token no message came from this document, so nothing answers it.
  if (state_->tokenGeneration != documentGeneration || !state_->documentToken) return;
  evaluateJavaScript(
      std::string("if (window.") + kDocumentCheck + "('" + *state_->documentToken + "') === true) {\n" + script + "\n}",
      nullptr);
}

void GtkWebEngine::showWindow(const EngineWindowAppearance& appearance) {
  dispatch::preconditionOnMainThread();
  GtkWindow* window = GTK_WINDOW(state_->window);
  gtk_window_set_title(window, appearance.title.c_str());
  gtk_window_set_deletable(window, TRUE);
  gtk_window_set_resizable(window, appearance.resizable ? TRUE : FALSE);
  const int width = static_cast<int>(std::lround(appearance.contentSize.width));
  const int height = static_cast<int>(std::lround(appearance.contentSize.height));
  // The page's size is the window's content size, whether the window can be resized or not.
  gtk_widget_set_size_request(GTK_WIDGET(state_->view), width, height);
  gtk_window_set_default_size(window, width, height);
  if (appearance.origin) {
    gtk_window_set_position(window, GTK_WIN_POS_NONE);
    gtk_window_move(window, static_cast<int>(appearance.origin->x), static_cast<int>(appearance.origin->y));
  } else {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
  gtk_widget_show(state_->window);
  gtk_window_present(window);
}

void GtkWebEngine::hideWindow() {
  dispatch::preconditionOnMainThread();
  gtk_widget_hide(state_->window);
}

void GtkWebEngine::setDrawsBackground(bool drawsBackground) {
  dispatch::preconditionOnMainThread();
  // Off, the page is drawn on a transparent background: what is behind it shows where it is transparent.
  const GdkRGBA color{1.0, 1.0, 1.0, drawsBackground ? 1.0 : 0.0};
  webkit_web_view_set_background_color(state_->view, &color);
}

std::optional<foundation::URL> GtkWebEngine::committedURL() const {
  dispatch::preconditionOnMainThread();
  return state_->committedURL;
}
std::uint64_t GtkWebEngine::documentGeneration() const {
  dispatch::preconditionOnMainThread();
  return state_->generation;
}
bool GtkWebEngine::isLoading() const {
  dispatch::preconditionOnMainThread();
  return state_->current.has_value();
}
void* GtkWebEngine::toolkitWindow() const {
  dispatch::preconditionOnMainThread();
  return state_->window;
}
void* GtkWebEngine::toolkitView() const {
  dispatch::preconditionOnMainThread();
  return state_->view;
}

}  // namespace webkit
