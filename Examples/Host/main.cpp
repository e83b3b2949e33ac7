// The example host application: a small application built on the framework as a product would be. It
// installs the simulated back end, logs to the console, loads its plug-in modules from its own folder and
// plays a short session on the main loop. See `--help`.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Examples/Host/CommandLine.h"
#include "Examples/Host/ContentServer.h"
#include "Examples/Host/ExampleAppModule.h"
#include "Examples/Host/PageEngine.h"
#include "Examples/Host/Session.h"
#include "Examples/Shared/ExampleVocabulary.h"
#include "Mosaicore/Implementation/SharedLogger/APILoggerAdapter.h"
#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/KOAPI/KOAPIFactory.h"
#include "Platform/KOAPI/Simulator/SimulatedBackEnd.h"
#include "Platform/WebKit/WebEngine.h"

namespace {

std::string programName(const char* argv0) {
  std::string name = argv0 ? argv0 : "MosaicoreExample";
  if (auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
  return name.empty() ? "MosaicoreExample" : name;
}

// What the words of the session's lines mean, printed once before the first step.
void printLegend() {
  example::printLine(
      "How to read it:\n"
      "  route:         a navigator now shows another screen (\"was\" names the one before)\n"
      "  screen:        a screen has finished appearing\n"
      "  navigation:    the answer to a navigation request:\n"
      "                   resigned            the screen shown before let go: the navigation succeeded\n"
      "                   viewControllerBusy  the screen shown held the navigation back; nothing changed\n"
      "                   navigatorBusy       a screen transition was running; nothing changed\n"
      "                   unavailable         no module serves the route; nothing changed\n"
      "                   fulfilled           the retrying form of a navigation reached its screen\n"
      "  veto:          a screen holds a navigation back, or lets it go on\n"
      "  window:        a window opens or closes\n"
      "  notification:  a notification that the framework or the example posted\n"
      "  analytics:     a screen view that the background module reported\n"
      "  quit, reopen:  what the user or the system does to the application\n"
      "  settings:      what the settings screen shows, and what the user does there\n"
      "  shields:       the road of a settings change: the screen writes through the shield's worker, the\n"
      "                 back end applies it and posts its notification, the worker's observable takes it\n"
      "  dashboard:     the status items the dashboard shows, features' items and messages merged\n"
      "  messages:      the road of a message: fetched with the view counters, validated, selected by\n"
      "                 priority, cached, displayed and counted; its view, close and action reported\n"
      "  page:          what a message page does in the message window: its script's call to the bridge,\n"
      "                 and the answer script the application runs in it\n"
      "  bridge:        the application's side of the script bridge: the call it got and its answer\n"
      "  server:        a request the content server answered, with the Cookie header it carried");
}

// The content server's address and where it came from: the command line wins over the stored setting,
// which wins over the built-in server (empty `url`: start the built-in one).
struct ContentSource {
  std::string url;
  std::string origin;  // what the banner says after the address, in parentheses
};

// Answers the source, or none after printing why the stored setting cannot be used.
std::optional<ContentSource> chooseContentSource(const example::CommandLine& commandLine) {
  auto defaults = foundation::UserDefaults::standard();
  // Read before the host registers anything: what answers now was stored by the user.
  const bool stored = defaults->object(example::kContentURLDefaultsKey).has_value();
  if (commandLine.contentURL) {
    return ContentSource{*commandLine.contentURL,
                         std::string("the command line's --content-url") +
                             (stored ? ", over the stored setting " + example::kContentURLDefaultsKey : "")};
  }
  if (stored) {
    auto url = defaults->string(example::kContentURLDefaultsKey);
    if (!url || !example::isWebAddress(*url)) {
      std::fprintf(stderr,
                   "MosaicoreExample: the stored setting %s in %s is not an http:// or https:// URL; remove it, or "
                   "name a server with --content-url\n",
                   example::kContentURLDefaultsKey.c_str(), defaults->filePath().c_str());
      return std::nullopt;
    }
    return ContentSource{*url, "the stored setting " + example::kContentURLDefaultsKey + " in " + defaults->filePath()};
  }
  return ContentSource{"", "the built-in content server"};
}

// Standard output takes the session: a run whose lines could not all be written has failed.
int checkedExit(int status, const std::string& program) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: could not write to standard output\n", program.c_str());
    return status == 0 ? 1 : status;
  }
  return status;
}

int runSession(const example::CommandLine& commandLine) {
  // Logging is configured with the first logger: the built-in console configuration, unless the
  // application's bundle or the machine supplies one.
  auto logger = mosaicore::SharedLogger::createLogger(mosaicore::SharedLogger::Identifiers::Mosaicore);
  // The back end writes its own lines through the framework's logging.
  koapi::KOAPIFactory::setLogger(std::make_shared<mosaicore::APILoggerAdapter>(logger));
  auto backEnd = koapi::simulator::SimulatedBackEnd::install();
  backEnd->setCallLogSeverity(koapi::KOAPILogSeverity::info);
  logger->info("Simulated back end installed");

  // The main bundle is the folder of this executable: its manifest names the application's module, and
  // its PlugIns folder holds the plug-in bundles.
  example::ExampleAppModule::registerClass();

  // Message pages load in the headless engine, over HTTP.
  example::installHeadlessPageEngine();

  // The message content server: the built-in one on the loopback interface unless another is named.
  std::optional<ContentSource> source = chooseContentSource(commandLine);
  if (!source) return 1;
  std::shared_ptr<example::ContentServer> server;
  if (source->url.empty()) {
    server = std::make_shared<example::ContentServer>();
    if (!server->start()) {
      std::fprintf(stderr, "MosaicoreExample: %s\n", server->error().c_str());
      return 1;
    }
    source->url = server->baseURL();
  }
  // The messaging configuration of the plug-ins: registered, so that it lasts for this run only.
  foundation::UserDefaults::standard()->register_(
      foundation::AnyDictionary{{example::kSessionContentURLDefaultsKey, std::any(source->url)}});

  example::printLine("Mosaicore example host: a short session on the simulated back end");
  printLegend();
  example::printLine("server: messages come from " + source->url + " (" + source->origin + ")");
  if (commandLine.webEngine) {
    auto kind = webkit::webEngineKindFromName(*commandLine.webEngine);
    if (!kind || !webkit::selectWebEngine(*kind)) {
      std::fprintf(stderr, "MosaicoreExample: the %s web engine is not available here (no display, or not built)\n",
                   commandLine.webEngine->c_str());
      return 1;
    }
  }
  auto session = example::Session::create(backEnd, server);
  session->begin();
  dispatch::MainLoop::run();
  return session->exitStatus();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = programName(argc > 0 ? argv[0] : nullptr);
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  example::CommandLine commandLine = example::CommandLine::parse(arguments);
  switch (commandLine.action) {
    case example::CommandLine::Action::showHelp:
      std::fputs(example::CommandLine::helpText(program).c_str(), stdout);
      return checkedExit(0, program);
    case example::CommandLine::Action::fail:
      std::fprintf(stderr, "%s: %s\n%s\n", program.c_str(), commandLine.error.c_str(),
                   example::CommandLine::usageLine(program).c_str());
      return 2;
    case example::CommandLine::Action::runSession:
      break;
  }
  return checkedExit(runSession(commandLine), program);
}
