// A message page's script message from untrusted bytes, handled by the script bridge of a loaded message
// view whose delegate offers every method: it is dropped or answered, never a crash; every answer is a
// call whose request id stays a string literal and whose data decodes to JSON.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "IPMWebView/IPMFactory.h"
#include "Platform/AppKit/WorkspaceOpener.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/WebKit/HeadlessWebEngine.h"

namespace {

using namespace ipmwebview;

// Installed as the current opener by the Harness constructor. It reports success without opening
// anything, so a message that asks for an address to be opened starts no other application during
// a run.
struct NullOpener : appkit::WorkspaceOpener {
  bool open(const foundation::URL&) override { return true; }
};

// Shows nothing and agrees to every size, so a message's display requests run through the view
// without a window.
struct Display : IPMDisplayProtocol {
  void displayView(const std::shared_ptr<IPMViewProtocol>&) override {}
  void closeView(const std::shared_ptr<IPMViewProtocol>&) override {}
  bool size(appkit::Size, const std::shared_ptr<IPMViewProtocol>&) override { return true; }
  std::optional<std::string> loadFailedForView(const std::shared_ptr<IPMViewProtocol>&) override { return {}; }
  bool isMenubarIconVisible() override { return true; }
};

// Offers every method the bridge may look for, so no request is dropped for want of a delegate.
// Each callback is called before the method returns, with the result chosen here.
struct Delegate : IPMKorveliumDelegate::OpenMainWindow,
                  IPMKorveliumDelegate::NavigateInProgram,
                  IPMKorveliumDelegate::ActionInProgram,
                  IPMKorveliumDelegate::IPMDebugEnabled,
                  IPMKorveliumDelegate::OpenToaster,
                  IPMKorveliumDelegate::OpenNag,
                  IPMKorveliumDelegate::JsonData,
                  IPMKorveliumDelegate::JsonDataFor,
                  IPMKorveliumDelegate::InstallProduct,
                  IPMKorveliumDelegate::LoginToAccount,
                  IPMKorveliumDelegate::GetAccountInfo,
                  IPMKorveliumDelegate::GetPartnerLogo,
                  IPMKorveliumDelegate::GetBRTAutoLoginCode,
                  IPMKorveliumDelegate::LoginToBRTAccount {
  // Data of the latest action, toaster or nag request, handed back by `jsonData` and
  // `getAccountInfoWithCallback`. It is empty until the first such request and outlives a single
  // input, because the harness is static: an answer can carry data from an earlier message.
  std::any last;
  void openMainWindow() override {}
  void navigateInProgram(const std::string&, const std::shared_ptr<IPMKorvelium>&) override {}
  void actionInProgram(const std::any& data, const std::shared_ptr<IPMKorvelium>&) override { last = data; }
  bool isIPMDebugEnabled() override { return true; }
  void openToaster(const std::any& data, const std::shared_ptr<IPMKorvelium>&) override { last = data; }
  void openNag(const std::any& data, const std::shared_ptr<IPMKorvelium>&) override { last = data; }
  // Hands the page's own data back, whatever it holds.
  std::any jsonData() override { return last; }
  void jsonDataFor(const std::any& data, IPMValueCallback callback) override { callback(data); }
  void installProduct(std::uint64_t, IPMResultCallback callback) override { callback(true); }
  void loginToAccount(const std::string&, const std::map<std::string, std::string>&, const std::optional<std::string>&,
                      const std::optional<std::string>&, bool, IPMResultCallback callback) override {
    callback(false);
  }
  void getAccountInfoWithCallback(IPMValueCallback callback) override { callback(last); }
  void getPartnerLogoWithCallback(IPMValueCallback callback) override { callback(std::string("logo")); }
  void getBRTAutoLoginCodeWithCompletion(std::function<void(std::optional<std::string>)> completion) override {
    // The quote and the line feed would end or break a script literal if they reached the script
    // unencoded.
    completion("code'\n");
  }
  void loginToBRTAccountWithToken(const std::string&) override {}
};

const std::string kPage = "https://ipm.fuzz.example/page";

struct Harness {
  std::shared_ptr<webkit::StaticPageTransport> transport = std::make_shared<webkit::StaticPageTransport>();
  std::shared_ptr<Display> display = std::make_shared<Display>();
  std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
  std::shared_ptr<IPMView> view;

  Harness() {
    appkit::WorkspaceOpener::setCurrent(std::make_shared<NullOpener>());
    IPMURLBuilder::setServer("https://ipm.fuzz.example");
    transport->addPage(kPage, 200, "<html/>");
    // Must be set before the first view is created, since the entry point casts the view's engine
    // to this type. The lambda keeps `this`, so the harness has to outlive every view creation; as
    // a function static it does.
    webkit::setDefaultWebEngineFactory([this] {
      webkit::HeadlessWebEngine::Options options;
      options.transport = transport;
      return webkit::HeadlessWebEngine::create(options);
    });
  }

  // The view of the page, loaded; made again when a message closed or replaced it.
  IPMView& shownView() {
    if (!view || !view->displayed() || !view->url() || view->url()->absoluteString() != kPage) {
      view = IPMView::create(IPMKorvelium::create(kPage, delegate), display);
      // Lets the queued work of the load finish, so that the caller gets a settled view.
      dispatch::MainLoop::runUntilIdle();
    }
    return *view;
  }
};

// "callback(id, atob('...'))": the id must be one string literal and the Base64 text must be JSON.
void checkAnswer(const std::string& script, const std::string& callback) {
  // For callback `showAnswer` the script must start with `showAnswer('`, 12 characters, so the id
  // begins at index 12.
  if (script.compare(0, callback.size() + 2, callback + "('") != 0) std::abort();
  std::size_t i = callback.size() + 2;
  for (; i < script.size() && script[i] != '\''; ++i) {
    // Through unsigned char, bytes from 0x80 up are not mistaken for control characters where
    // plain char is signed.
    const unsigned char c = static_cast<unsigned char>(script[i]);
    if (c < 0x20 || c == '<' || c == '>' || c == '"') std::abort();
    // Steps over the escaped character, so an escaped quote does not end the literal.
    if (c == '\\') ++i;
  }
  const std::string tail = script.substr(i);
  if (tail.compare(0, 9, "', atob('") != 0 || tail.size() < 11 || tail.compare(tail.size() - 3, 3, "'))") != 0) {
    std::abort();
  }
  // Drops the 9 characters before the text and the 3 after it: the tail `', atob('e30='))` has 16,
  // which leaves 4, `e30=`.
  std::string base64 = tail.substr(9, tail.size() - 12);
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string json;
  unsigned buffer = 0;
  int bits = 0;
  // Each character adds 6 bits, and a byte is taken whenever 8 are waiting. `e30=` gives 30, 55
  // and 52: after the second, 12 bits yield 0x7B and leave 4; after the third, 10 yield 0x7D and
  // leave 2, which are dropped at the padding. The result is `{}`. Older bits shifted out of the
  // unsigned buffer are no longer needed.
  for (char c : base64) {
    if (c == '=') break;
    auto at = alphabet.find(c);
    if (at == std::string::npos) std::abort();
    buffer = buffer << 6 | unsigned(at);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      json += char((buffer >> bits) & 0xFF);
    }
  }
  try {
    (void)foundation::parseJSON(json);
  } catch (const foundation::JSONError&) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  IPMView& view = harness.shownView();
  auto& engine = *std::dynamic_pointer_cast<webkit::HeadlessWebEngine>(view.engine());
  // Forgets scripts from the page load and from earlier inputs, so that the loop below judges only
  // what this message caused.
  engine.clearEvaluatedScripts();
  std::string body(foundation::charactersOf(data, size));
  webkit::ScriptMessage message{"Korvelium", body, engine.mainFrame(), harness.view};
  view.jsBridge()->userContentController(view.configuration()->userContentController, message);
  // Answers may be queued on the main loop; they have to run before the scripts are read.
  dispatch::MainLoop::runUntilIdle();

  // Which callback expression the page named, if the message was an object with a text "callback".
  std::optional<std::string> named;
  // The body is parsed again here, apart from the bridge, to learn what the answer must start
  // with. A body that is not JSON leaves `named` empty.
  try {
    auto request = foundation::parseJSON(body);
    if (request.is_object() && request.contains("callback") && request["callback"].is_string()) {
      named = request["callback"].get<std::string>();
    }
  } catch (const foundation::JSONError&) {
  }
  for (const auto& evaluated : engine.evaluatedScripts()) {
    // Scripts that begin this way are not answers and have no callback to check.
    if (evaluated.script.rfind("document.body.offset", 0) == 0) continue;
    // With no callback named, the expression is read from the script itself, up to and including
    // `;})`. From `(function(x){f(x);})('1', ...` it takes `(function(x){f(x);})`, and
    // `checkAnswer` then expects `('` right after it.
    std::string callback = named ? *named : evaluated.script.substr(0, evaluated.script.find(";})(") + 3);
    checkAnswer(evaluated.script, callback);
  }
  return 0;
}
