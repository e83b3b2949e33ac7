#include "IPMWebView/IPMWindow.h"

#include <algorithm>

#include "Platform/AppKit/LayoutConstraint.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Dispatch/Precondition.h"
#include "Platform/WebKit/WebView.h"

namespace ipmwebview {

std::shared_ptr<LayerView> LayerView::create(appkit::Rect frame) {
  dispatch::preconditionOnMainThread();
  return std::shared_ptr<LayerView>(new LayerView(frame));
}

LayerView::LayerView(appkit::Rect frame) : appkit::View(frame) { setWantsLayer(true); }

std::shared_ptr<IPMWindow> IPMWindow::create(std::shared_ptr<IPMWindowConfigurationProtocol> configuration) {
  dispatch::preconditionOnMainThread();
  return std::shared_ptr<IPMWindow>(new IPMWindow(std::move(configuration)));
}

void IPMWindow::displayView(const std::shared_ptr<IPMViewProtocol>& view) {
  dispatch::preconditionOnMainThread();
  auto info = std::make_shared<IPMVisibleInfo>(IPMVisibleInfo{nullptr, view});
  dispatch::DispatchQueue::main()->async([self = shared_from_this(), info] {
    self->infos_.push_back(info);
    info->window = self->showWindowWithView(info->view, self->config_);
  });
}

void IPMWindow::closeView(const std::shared_ptr<IPMViewProtocol>& view) {
  dispatch::preconditionOnMainThread();
  dispatch::DispatchQueue::main()->async([self = shared_from_this(), view] {
    auto info = self->findInfoForView(view);
    if (!info) return;
    if (info->window) {
      info->window->performClose();
    } else {
      self->removeVisibleInfo(info);
    }
  });
}

std::shared_ptr<IPMVisibleInfo> IPMWindow::findInfoForView(const std::shared_ptr<IPMViewProtocol>& view) const {
  dispatch::preconditionOnMainThread();
  for (const auto& info : infos_) {
    if (info->view == view) return info;
  }
  return nullptr;
}

void IPMWindow::removeVisibleInfo(const std::shared_ptr<IPMVisibleInfo>& info) {
  dispatch::preconditionOnMainThread();
  infos_.erase(std::remove(infos_.begin(), infos_.end(), info), infos_.end());
  if (infos_.empty()) currentSessionId_.clear();
}

std::shared_ptr<appkit::Window> IPMWindow::showWindowWithView(
    const std::shared_ptr<IPMViewProtocol>& view, const std::shared_ptr<IPMWindowConfigurationProtocol>& config) {
  dispatch::preconditionOnMainThread();
  const appkit::Size required = view->requiredSize();
  const appkit::Rect configured = config ? config->frame() : appkit::Rect::zero();
  double width = required.width != 0 ? required.width : configured.width() != 0 ? configured.width() : kDefaultWidth;
  double height = required.height != 0       ? required.height + kTitleBarHeight
                  : configured.height() != 0 ? configured.height()
                                             : kDefaultHeight;
  appkit::Rect rect(configured.origin, appkit::Size{width, height});

  auto window = appkit::Window::create(rect);
  window->setTitle(config ? config->title() : std::string());
  auto content = LayerView::create(rect.bounds());
  window->setContentView(content);
  auto webView = view->webView();
  content->addSubview(webView);
  content->addConstraints(appkit::LayoutConstraint::constraints("H:|[webView]|", {{"webView", webView}}));
  content->addConstraints(appkit::LayoutConstraint::constraints("V:|[webView]|", {{"webView", webView}}));
  content->layoutSubtreeIfNeeded();
  window->setDelegate(shared_from_this());
  const bool centred = !config || configured.origin == appkit::Point{};
  if (centred) window->center();
  window->makeKeyAndOrderFront();
  // An engine with a window of its own shows the page there, as this window.
  webView->showInWindow(window, centred);
  return window;
}

void IPMWindow::windowWillClose(const foundation::Notification& notification) {
  dispatch::preconditionOnMainThread();
  auto closing = std::dynamic_pointer_cast<appkit::Window>(notification.object);
  dispatch::DispatchQueue::main()->async([self = shared_from_this(), closing] {
    std::shared_ptr<IPMVisibleInfo> found;
    for (const auto& info : self->infos_) {
      if (info->window && info->window == closing) {
        found = info;
        break;
      }
    }
    if (!found) return;
    found->view->IPMwillClose();
    self->removeVisibleInfo(found);
  });
}

}  // namespace ipmwebview
