#pragma once

// The configuration a web view is made with.

#include <memory>

#include "Platform/Foundation/Object.h"
#include "Platform/WebKit/UserContentController.h"
#include "Platform/WebKit/WebEngine.h"

namespace webkit {

// A web view's user content controller and the factory of its engine. Main thread.
class WebViewConfiguration : public foundation::Object {
 public:
  static std::shared_ptr<WebViewConfiguration> create() {
    return std::shared_ptr<WebViewConfiguration>(new WebViewConfiguration());
  }

  std::shared_ptr<UserContentController> userContentController = UserContentController::create();
  // Null: `makeDefaultWebEngine()`.
  WebEngineFactory engineFactory;

 private:
  WebViewConfiguration() = default;
};

}  // namespace webkit
