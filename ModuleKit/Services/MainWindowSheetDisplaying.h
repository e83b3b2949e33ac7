#pragma once

// The service that shows screens as sheets of the main window.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "Platform/Foundation/Object.h"

namespace appkit {
class ViewController;
class Window;
}  // namespace appkit

namespace modulekit {

// Presents screens as sheets attached to the application's main window. The host implements it and
// registers it under `ServiceName::MainWindowSheetDisplaying` (the object it registers also adopts
// `BackgroundServiceProtocol`, as every registered service does). Main thread.
//
// The requirement that presents a sheet is named here `presentViewControllerAsSheet`, and its argument
// after the dismissal flag `parentWindow`: the window the sheet is attached to, null for the main window.
// Its other requirements are declared where they are used.
class MainWindowSheetDisplaying : public virtual foundation::Object {
 public:
  // The platform's modal response codes, with which a sheet ends.
  using ModalResponse = std::int64_t;
  // Receives the response the sheet ended with. May be empty.
  using CompletionHandler = std::function<void(ModalResponse response)>;

  // Presents `viewController` as a sheet of `parentWindow` (null: the main window); with
  // `dismissOnScreenTransition` the sheet closes when the window shows another screen. Answers whether
  // the sheet was presented; `completionHandler` is called when it ends.
  virtual bool presentViewControllerAsSheet(const std::shared_ptr<appkit::ViewController>& viewController,
                                            bool dismissOnScreenTransition,
                                            const std::shared_ptr<appkit::Window>& parentWindow,
                                            CompletionHandler completionHandler) = 0;

  // Presents `viewController` as a sheet of the main window that stays through screen transitions.
  bool presentAsSheet(const std::shared_ptr<appkit::ViewController>& viewController,
                      CompletionHandler completionHandler) {
    return presentViewControllerAsSheet(viewController, false, nullptr, std::move(completionHandler));
  }
  // Presents `viewController` as a sheet of the main window.
  bool presentAsSheet(const std::shared_ptr<appkit::ViewController>& viewController, bool dismissOnScreenTransition,
                      CompletionHandler completionHandler) {
    return presentViewControllerAsSheet(viewController, dismissOnScreenTransition, nullptr,
                                        std::move(completionHandler));
  }
};

}  // namespace modulekit
