#pragma once

// The message window of the example: a message page from the content server in the framework's message
// view, shown in a window of its own, whose script talks to the application through the script bridge.

#include <memory>
#include <string>

namespace ipmwebview {
class IPMView;
class IPMViewProtocol;
class IPMWindow;
}  // namespace ipmwebview

namespace examplescreens {

// Opens one page at a time. When the page has loaded and been measured its window opens ("window:" line,
// `MessageWindowDidOpenNotification`); the page's script then asks the application for its data through
// the bridge, which answers it ("bridge:" line, `BridgeDidAnswerNotification`). Closing the window closes
// the page ("window:" line, `MessageWindowDidCloseNotification`). Main thread.
class MessagePage : public std::enable_shared_from_this<MessagePage> {
 public:
  static std::shared_ptr<MessagePage> create();
  ~MessagePage();

  // Loads `url` in a new message view; a page still open stays open.
  void open(const std::string& url);

 private:
  struct Display;
  struct Delegate;
  struct WindowConfiguration;
  MessagePage() = default;

  // The window shows `view`'s page.
  void didOpen(const std::shared_ptr<ipmwebview::IPMViewProtocol>& view);
  void didClose(const std::shared_ptr<ipmwebview::IPMViewProtocol>& view);

  std::shared_ptr<ipmwebview::IPMWindow> window_;
  // The view and the scripting object hold these weakly.
  std::shared_ptr<Display> display_;
  std::shared_ptr<Delegate> delegate_;
  std::shared_ptr<ipmwebview::IPMView> view_;
};

}  // namespace examplescreens
