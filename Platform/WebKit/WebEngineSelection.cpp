#include <atomic>
#include <memory>

#include "Platform/Dispatch/Precondition.h"
#include "Platform/WebKit/HeadlessWebEngine.h"
#include "Platform/WebKit/WebEngine.h"
#ifdef MOSAICORE_HAVE_GTK_WEB_ENGINE
#include "Platform/WebKit/GtkWebEngine.h"
#endif

namespace webkit {

namespace {

// Whether the installed factory is the one `selectWebEngine` put there for the GTK engine: selecting
// the headless engine takes that one away, and leaves any other (an application's own headless
// factory) in place, so that naming the default changes nothing.
std::atomic<bool> gtkFactoryInstalled{false};

}  // namespace

std::optional<WebEngineKind> webEngineKindFromName(std::string_view name) {
  if (name == "headless") return WebEngineKind::headless;
  if (name == "gtk") return WebEngineKind::gtk;
  return std::nullopt;
}

bool isWebEngineAvailable(WebEngineKind kind) {
  dispatch::preconditionOnMainThread();
  if (kind == WebEngineKind::headless) return true;
#ifdef MOSAICORE_HAVE_GTK_WEB_ENGINE
  return GtkWebEngine::isAvailable();
#else
  return false;
#endif
}

bool selectWebEngine(WebEngineKind kind) {
  dispatch::preconditionOnMainThread();
  if (!isWebEngineAvailable(kind)) return false;
  switch (kind) {
    case WebEngineKind::headless:
      if (gtkFactoryInstalled.exchange(false)) setDefaultWebEngineFactory(nullptr);
      break;
    case WebEngineKind::gtk:
#ifdef MOSAICORE_HAVE_GTK_WEB_ENGINE
      setDefaultWebEngineFactory([]() -> std::shared_ptr<WebEngine> { return GtkWebEngine::create(); });
      gtkFactoryInstalled = true;
#endif
      break;
  }
  return true;
}

}  // namespace webkit
