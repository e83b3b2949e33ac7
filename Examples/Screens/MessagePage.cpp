#include "Examples/Screens/MessagePage.h"

#include <any>

#include "Examples/Shared/ExampleVocabulary.h"
#include "IPMWebView/IPMFactory.h"
#include "IPMWebView/IPMJSBridge.h"
#include "IPMWebView/IPMJSBridgeCallback.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/WebKit/HeadlessWebEngine.h"
#include "Platform/WebKit/UserContentController.h"

namespace examplescreens {

namespace {

void post(const std::string& name) { foundation::NotificationCenter::defaultCenter()->post(name); }

std::string whole(double value) { return std::to_string(static_cast<long>(value)); }

}  // namespace

// Where the message views are shown: in the message window. Main thread.
struct MessagePage::Display final : ipmwebview::IPMDisplayProtocol {
  std::weak_ptr<MessagePage> owner;

  void displayView(const std::shared_ptr<ipmwebview::IPMViewProtocol>& view) override {
    auto page = owner.lock();
    if (!page) return;
    page->window_->displayView(view);
    // The window shows the view on a later turn of the main queue; this comes after it.
    dispatch::DispatchQueue::main()->async([weak = owner, view] {
      if (auto page = weak.lock()) page->didOpen(view);
    });
  }
  void closeView(const std::shared_ptr<ipmwebview::IPMViewProtocol>& view) override {
    auto page = owner.lock();
    if (!page) return;
    page->window_->closeView(view);
    page->didClose(view);
  }
  bool size(appkit::Size, const std::shared_ptr<ipmwebview::IPMViewProtocol>&) override { return true; }
  std::optional<std::string> loadFailedForView(const std::shared_ptr<ipmwebview::IPMViewProtocol>& view) override {
    example::printLine("messages: the message page " + view->korvelium()->currentUrl() + " failed to load");
    return std::nullopt;
  }
  bool isMenubarIconVisible() override { return false; }
};

// In an engine that runs the page's own script: tells what the page posts, then hands it to the bridge.
struct PostedCallLine final : webkit::ScriptMessageHandler {
  std::shared_ptr<webkit::ScriptMessageHandler> bridge;
  void userContentController(const std::shared_ptr<webkit::UserContentController>& controller,
                             const webkit::ScriptMessage& message) override {
    if (const auto* body = std::any_cast<std::string>(&message.body)) {
      example::printLine(std::string("page: its script posts to the \"") + message.name + "\" channel: " + *body);
    }
    bridge->userContentController(controller, message);
  }
};

// The application's side of message pages: a page may ask for the application's data. Main thread.
struct MessagePage::Delegate final : ipmwebview::IPMKorveliumDelegate::JsonData {
  // Set when the page runs in an engine that runs its scripts: the answer script then runs in the page
  // itself, where the host does not see it; what the page made of it is read back from the page.
  bool pageRunsItsScripts = false;
  std::weak_ptr<webkit::WebView> view;

  std::any jsonData() override {
    std::any answer = foundation::AnyDictionary{{"application", std::any(std::string("Mosaicore Example"))},
                                                {"version", std::any(std::string(MOSAICORE_EXAMPLE_VERSION))}};
    example::printLine("bridge: the page calls JsonRequest; the application answers " +
                       ipmwebview::jsonFragment(answer));
    // The answer goes back into the page as this call returns; the session hears of it afterwards.
    dispatch::DispatchQueue::main()->async([inPage = pageRunsItsScripts, view = view] {
      post(example::BridgeDidAnswerNotification);
      auto shown = view.lock();
      if (!inPage || !shown) return;
      // Scripts run in the page in the order they are sent: this one reads what the answer left there.
      shown->evaluateJavaScript(
          "document.getElementById('version').textContent",
          [](const std::any& text, const std::optional<foundation::NSError>& error) {
            const auto* shownText = std::any_cast<std::string>(&text);
            example::printLine(shownText && !error
                                   ? "page: the answer's script ran in the page, which shows \"" + *shownText + "\""
                                   : std::string("page: the page's text could not be read"));
            post(example::PageDidRunScriptNotification);
          });
    });
    return answer;
  }
};

// The message window opens centred and takes its size from the page.
struct MessagePage::WindowConfiguration final : ipmwebview::IPMWindowConfigurationProtocol {
  appkit::Rect frame() const override { return appkit::Rect::zero(); }
  std::string title() const override { return "What is new"; }
};

std::shared_ptr<MessagePage> MessagePage::create() {
  auto page = std::shared_ptr<MessagePage>(new MessagePage());
  page->window_ = ipmwebview::IPMWindow::create(std::make_shared<WindowConfiguration>());
  page->display_ = std::make_shared<Display>();
  page->display_->owner = page;
  page->delegate_ = std::make_shared<Delegate>();
  return page;
}

MessagePage::~MessagePage() = default;

void MessagePage::open(const std::string& url) {
  auto factory = ipmwebview::IPMFactory::sharedInstance();
  auto korvelium = factory->createIPMKorveliumWithURL(
      url, std::static_pointer_cast<ipmwebview::IPMKorveliumDelegate>(delegate_));
  view_ = ipmwebview::IPMView::create(korvelium, display_);
  delegate_->pageRunsItsScripts = !std::dynamic_pointer_cast<webkit::HeadlessWebEngine>(view_->webView()->engine());
  delegate_->view = view_->webView();
  if (delegate_->pageRunsItsScripts) {
    auto controller = view_->configuration()->userContentController;
    auto relay = std::make_shared<PostedCallLine>();
    relay->bridge = controller->handler(ipmwebview::kKorveliumChannel);
    controller->addScriptMessageHandler(relay, ipmwebview::kKorveliumChannel);
  }
  example::printLine("messages: the message view loads " + url);
}

void MessagePage::didOpen(const std::shared_ptr<ipmwebview::IPMViewProtocol>& view) {
  auto info = window_->findInfoForView(view);
  if (!info || !info->window) return;
  const appkit::Rect frame = info->window->frame();
  example::printLine("window: opened \"" + info->window->title() + "\" (the message window, " + whole(frame.width()) +
                     " by " + whole(frame.height()) + ") showing " + view->korvelium()->currentUrl());
  post(example::MessageWindowDidOpenNotification);
  // The headless engine runs no page script: the page's call to the bridge is posted as its script posts
  // it. Another engine runs the page's own script, which posts the same call.
  auto engine = std::dynamic_pointer_cast<webkit::HeadlessWebEngine>(view->webView()->engine());
  if (!engine) return;
  example::printLine(std::string("page: its script posts to the \"") + ipmwebview::kKorveliumChannel +
                     "\" channel: " + example::kMessagePageBridgeCall);
  engine->postScriptMessage(ipmwebview::kKorveliumChannel, std::string(example::kMessagePageBridgeCall));
}

void MessagePage::didClose(const std::shared_ptr<ipmwebview::IPMViewProtocol>& view) {
  example::printLine("window: closed the message window of " + view->korvelium()->currentUrl());
  if (view_ == view) view_.reset();
  post(example::MessageWindowDidCloseNotification);
}

}  // namespace examplescreens
