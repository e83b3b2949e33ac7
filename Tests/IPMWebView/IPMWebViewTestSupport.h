#pragma once

// Shared fixture of the message view tests: a headless engine with canned pages behind every web view,
// a recording display and delegates with and without every optional method, and a runner that evaluates
// answer scripts in Node.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "IPMWebView/IPMFactory.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/Number.h"
#include "Platform/WebKit/HeadlessWebEngine.h"
#include "Tests/Support/MainLoopPump.h"
#include "Tests/Support/TempFolder.h"

namespace ipmwebview::testing {

inline const std::string kServer = "https://ipm.mosaicore.example";
inline const std::string kPage = kServer + "/message?id=1";

// Records what the view asks of its display; forwards to a window display when one is set.
struct RecordingDisplay : IPMDisplayProtocol {
  std::vector<std::shared_ptr<IPMViewProtocol>> shown, closed;
  std::vector<appkit::Size> askedSizes;
  int loadFailedCount = 0;
  std::optional<std::string> replacement;
  bool acceptsSize = true;
  bool menubarIconVisible = true;
  std::shared_ptr<IPMWindow> window;

  void displayView(const std::shared_ptr<IPMViewProtocol>& view) override {
    shown.push_back(view);
    if (window) window->displayView(view);
  }
  void closeView(const std::shared_ptr<IPMViewProtocol>& view) override {
    closed.push_back(view);
    if (window) window->closeView(view);
  }
  bool size(appkit::Size size, const std::shared_ptr<IPMViewProtocol>&) override {
    askedSizes.push_back(size);
    return acceptsSize;
  }
  std::optional<std::string> loadFailedForView(const std::shared_ptr<IPMViewProtocol>&) override {
    ++loadFailedCount;
    return replacement;
  }
  bool isMenubarIconVisible() override { return menubarIconVisible; }
};

// A delegate that offers no optional method.
struct BareDelegate : IPMKorveliumDelegate {};

// A delegate that offers every optional method and records the calls.
struct FullDelegate : IPMKorveliumDelegate::OpenMainWindow,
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
  std::vector<std::string> calls;
  bool debug = true;
  bool installResult = true;
  std::any accountInfo = foundation::AnyDictionary{{"name", std::string("Ann")}};
  std::any jsonValue = foundation::AnyDictionary{{"k", foundation::Number(1)}};
  std::optional<std::string> loginCode = "CODE";
  std::vector<std::string> navigations;
  std::vector<std::uint64_t> products;
  // Results the host holds back, to deliver later.
  std::vector<IPMResultCallback> heldResults;
  bool holdResults = false;

  void openMainWindow() override { calls.push_back("openMainWindow"); }
  void navigateInProgram(const std::string& text, const std::shared_ptr<IPMKorvelium>&) override {
    calls.push_back("navigateInProgram");
    navigations.push_back(text);
  }
  void actionInProgram(const std::any&, const std::shared_ptr<IPMKorvelium>&) override {
    calls.push_back("actionInProgram");
  }
  bool isIPMDebugEnabled() override { return debug; }
  void openToaster(const std::any&, const std::shared_ptr<IPMKorvelium>&) override { calls.push_back("openToaster"); }
  void openNag(const std::any&, const std::shared_ptr<IPMKorvelium>&) override { calls.push_back("openNag"); }
  std::any jsonData() override { return jsonValue; }
  void jsonDataFor(const std::any&, IPMValueCallback callback) override { callback(jsonValue); }
  void installProduct(std::uint64_t product, IPMResultCallback callback) override {
    products.push_back(product);
    if (holdResults) {
      heldResults.push_back(callback);
    } else {
      callback(installResult);
    }
  }
  void loginToAccount(const std::string& email, const std::map<std::string, std::string>&,
                      const std::optional<std::string>&, const std::optional<std::string>&, bool,
                      IPMResultCallback callback) override {
    calls.push_back("loginToAccount:" + email);
    callback(true);
  }
  void getAccountInfoWithCallback(IPMValueCallback callback) override { callback(accountInfo); }
  void getPartnerLogoWithCallback(IPMValueCallback callback) override { callback(std::string("logo.png")); }
  void getBRTAutoLoginCodeWithCompletion(std::function<void(std::optional<std::string>)> completion) override {
    completion(loginCode);
  }
  void loginToBRTAccountWithToken(const std::string& token) override { calls.push_back("loginToBRTAccount:" + token); }
};

class IPMWebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IPMURLBuilder::setServer(kServer);
    transport = std::make_shared<webkit::StaticPageTransport>();
    transport->addPage(kPage, 200, "<html>message</html>");
    webkit::setDefaultWebEngineFactory([this] {
      webkit::HeadlessWebEngine::Options options;
      options.transport = transport;
      options.layout = [this](const webkit::HeadlessDocument&) { return bodySize; };
      return webkit::HeadlessWebEngine::create(options);
    });
    display = std::make_shared<RecordingDisplay>();
    delegate = std::make_shared<FullDelegate>();
  }

  void TearDown() override {
    dispatch::MainLoop::runUntilIdle();
    webkit::setDefaultWebEngineFactory(nullptr);
    IPMURLBuilder::setServer("");
  }

  std::shared_ptr<IPMView> openView(const std::string& url = kPage,
                                    std::shared_ptr<IPMKorveliumDelegate> pageDelegate = nullptr) {
    auto korvelium = IPMKorvelium::create(url, pageDelegate ? pageDelegate : delegate);
    return IPMView::create(korvelium, display);
  }

  // A view whose page has loaded and been displayed.
  std::shared_ptr<IPMView> shownView(std::shared_ptr<IPMKorveliumDelegate> pageDelegate = nullptr) {
    auto view = openView(kPage, pageDelegate);
    testsupport::pumpUntil([&] { return view->displayed(); });
    return view;
  }

  static webkit::HeadlessWebEngine& engineOf(const std::shared_ptr<IPMView>& view) {
    return *std::dynamic_pointer_cast<webkit::HeadlessWebEngine>(view->engine());
  }

  // The scripts evaluated in the view other than the measurements.
  static std::vector<std::string> answers(const std::shared_ptr<IPMView>& view) {
    std::vector<std::string> scripts;
    for (const auto& evaluated : engineOf(view).evaluatedScripts()) {
      if (evaluated.script.rfind("document.body.offset", 0) != 0) scripts.push_back(evaluated.script);
    }
    return scripts;
  }

  // Posts `message` as the page's own main frame would, and runs everything it causes.
  static void post(const std::shared_ptr<IPMView>& view, const std::string& message) {
    engineOf(view).postScriptMessage("Korvelium", message);
    dispatch::MainLoop::runUntilIdle();
  }

  std::shared_ptr<webkit::StaticPageTransport> transport;
  appkit::Size bodySize;
  std::shared_ptr<RecordingDisplay> display;
  std::shared_ptr<FullDelegate> delegate;
};

// Runs `script` in Node with a page stand-in (window events, a page callback "pageCallback") and
// returns what reached the page: a list of {"event", "detail"} and {"callback", "id", "json"}. None
// when Node is not installed.
inline std::optional<nlohmann::json> runInNode(const std::string& script) {
  if (std::system("command -v node >/dev/null 2>&1") != 0) return std::nullopt;
  std::string program =
      "const out = [];\n"
      "globalThis.CustomEvent = class { constructor(type, init) { this.type = type; this.detail = init.detail; } };\n"
      "globalThis.window = { dispatchEvent: (e) => out.push({ event: e.type, detail: e.detail }) };\n"
      "globalThis.pageCallback = (id, json) => out.push({ callback: true, id, json });\n" +
      script + ";\nprocess.stdout.write(JSON.stringify(out));\n";
  testsupport::TempFolder folder("ipm-answer");
  std::string command = "node '" + folder.write("answer.js", program) + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  int status = pipe ? ::pclose(pipe) : -1;
  if (status != 0) return nlohmann::json{{"error", output}};
  return nlohmann::json::parse(output, nullptr, false);
}

}  // namespace ipmwebview::testing

namespace ipmwebview::testing {

// The JSON text an answer script hands to the page (the Base64 inside "atob('...')"), or none.
inline std::optional<std::string> answeredJSON(const std::string& script) {
  auto start = script.rfind("atob('");
  if (start == std::string::npos) return std::nullopt;
  start += 6;
  auto end = script.find('\'', start);
  if (end == std::string::npos) return std::nullopt;
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (std::size_t i = start; i < end && script[i] != '='; ++i) {
    buffer = buffer << 6 | unsigned(alphabet.find(script[i]));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += char((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

}  // namespace ipmwebview::testing
