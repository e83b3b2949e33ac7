#include "Examples/Host/PageEngine.h"

#include <string>

#include "Examples/Shared/ExampleVocabulary.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Number.h"
#include "Platform/WebKit/HeadlessWebEngine.h"

namespace example {

namespace {

constexpr std::int64_t kPageWidth = 480;
constexpr std::int64_t kPageHeight = 320;

// Runs a script in the shown page, as far as the headless engine can: the page's measurements, and the
// application's own scripts, which are told.
webkit::ScriptResult runScript(const std::string& script, const webkit::HeadlessDocument* document) {
  if (!document)
    return {{}, foundation::NSError(webkit::WKErrorDomain, webkit::WKErrorCode::javaScriptExceptionOccurred)};
  if (script == "document.body.offsetWidth;") return {foundation::Number(kPageWidth), std::nullopt};
  if (script == "document.body.offsetHeight;") return {foundation::Number(kPageHeight), std::nullopt};
  printLine("page: " + document->url.absoluteString() + " runs the answer script " + script);
  dispatch::DispatchQueue::main()->async(
      [] { foundation::NotificationCenter::defaultCenter()->post(PageDidRunScriptNotification); });
  return {{}, std::nullopt};
}

}  // namespace

void installHeadlessPageEngine() {
  webkit::setDefaultWebEngineFactory([] {
    webkit::HeadlessWebEngine::Options options;
    options.evaluator = runScript;
    return webkit::HeadlessWebEngine::create(options);
  });
}

}  // namespace example
