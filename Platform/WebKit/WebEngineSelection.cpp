#include <memory>

#include "Platform/WebKit/HeadlessWebEngine.h"
#include "Platform/WebKit/WebEngine.h"
#ifdef MOSAICORE_HAVE_GTK_WEB_ENGINE
#include "Platform/WebKit/GtkWebEngine.h"
#endif

namespace webkit {

std::optional<WebEngineKind> webEngineKindFromName(std::string_view name) {
  if (name == "headless") return WebEngineKind::headless;
  if (name == "gtk") return WebEngineKind::gtk;
  return std::nullopt;
}

bool isWebEngineAvailable(WebEngineKind kind) {
  if (kind == WebEngineKind::headless) return true;
#ifdef MOSAICORE_HAVE_GTK_WEB_ENGINE
  return GtkWebEngine::isAvailable();
#else
  return false;
#endif
}

bool selectWebEngine(WebEngineKind kind) {
  if (!isWebEngineAvailable(kind)) return false;
  switch (kind) {
    case WebEngineKind::headless:
      setDefaultWebEngineFactory(nullptr);
      break;
    case WebEngineKind::gtk:
#ifdef MOSAICORE_HAVE_GTK_WEB_ENGINE
      setDefaultWebEngineFactory([]() -> std::shared_ptr<WebEngine> { return GtkWebEngine::create(); });
#endif
      break;
  }
  return true;
}

}  // namespace webkit
