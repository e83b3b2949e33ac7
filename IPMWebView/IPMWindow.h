#pragma once

// The window-based display of message views: each displayed view gets a window of its own, sized to
// the page, and closing the window closes the view.

#include <memory>
#include <string>
#include <vector>

#include "IPMWebView/IPMViewProtocols.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"

namespace ipmwebview {

// A layer-backed view laid out by constraints only, with a clear layer background so that the page's
// own transparency shows. Main thread.
class LayerView : public appkit::View {
 public:
  static std::shared_ptr<LayerView> create(appkit::Rect frame);

 private:
  explicit LayerView(appkit::Rect frame);
};

// One shown view and its window.
struct IPMVisibleInfo {
  std::shared_ptr<appkit::Window> window;
  std::shared_ptr<IPMViewProtocol> view;
};

// Shows message views in windows. `displayView`, `closeView` and the window's closing take effect on the
// main queue, in call order. Main thread.
class IPMWindow : public appkit::WindowDelegate,
                  public virtual IPMWindowProtocol,
                  public std::enable_shared_from_this<IPMWindow> {
 public:
  // The default content size of a window whose page measured 0.
  static constexpr double kDefaultWidth = 600;
  static constexpr double kDefaultHeight = 400;
  // Added to a measured height for the title bar.
  static constexpr double kTitleBarHeight = 22;

  static std::shared_ptr<IPMWindow> create(std::shared_ptr<IPMWindowConfigurationProtocol> configuration);

  void displayView(const std::shared_ptr<IPMViewProtocol>& view) override;
  void closeView(const std::shared_ptr<IPMViewProtocol>& view) override;
  std::shared_ptr<IPMVisibleInfo> findInfoForView(const std::shared_ptr<IPMViewProtocol>& view) const;
  void removeVisibleInfo(const std::shared_ptr<IPMVisibleInfo>& info);
  std::shared_ptr<appkit::Window> showWindowWithView(const std::shared_ptr<IPMViewProtocol>& view,
                                                     const std::shared_ptr<IPMWindowConfigurationProtocol>& config);

  void windowWillClose(const foundation::Notification& notification) override;

  const std::shared_ptr<IPMWindowConfigurationProtocol>& config() const { return config_; }
  const std::string& currentSessionId() const { return currentSessionId_; }
  void setCurrentSessionId(std::string sessionId) { currentSessionId_ = std::move(sessionId); }
  const std::vector<std::shared_ptr<IPMVisibleInfo>>& infos() const { return infos_; }

 private:
  explicit IPMWindow(std::shared_ptr<IPMWindowConfigurationProtocol> configuration)
      : config_(std::move(configuration)) {}

  std::shared_ptr<IPMWindowConfigurationProtocol> config_;
  std::string currentSessionId_;
  std::vector<std::shared_ptr<IPMVisibleInfo>> infos_;
};

}  // namespace ipmwebview
