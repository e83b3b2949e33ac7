#include "Examples/Host/CommandLine.h"

namespace example {

namespace {

bool isWebAddress(const std::string& text) {
  for (const char* scheme : {"http://", "https://"}) {
    std::string prefix(scheme);
    if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

CommandLine failure(std::string error) {
  CommandLine result;
  result.action = CommandLine::Action::fail;
  result.error = std::move(error);
  return result;
}

}  // namespace

CommandLine CommandLine::parse(const std::vector<std::string>& arguments) {
  CommandLine result;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      result.action = Action::showHelp;
      continue;
    }
    if (argument == "--content-url") {
      if (i + 1 == arguments.size()) return failure("option '--content-url' needs a URL");
      const std::string& url = arguments[++i];
      if (!isWebAddress(url)) return failure("'" + url + "' is not an http:// or https:// URL");
      result.contentURL = url;
      continue;
    }
    if (argument == "--web-engine") {
      if (i + 1 == arguments.size()) return failure("option '--web-engine' needs 'headless' or 'gtk'");
      const std::string& name = arguments[++i];
      if (name != "headless" && name != "gtk") return failure("unknown web engine '" + name + "'");
      result.webEngine = name;
      continue;
    }
    // The first bad argument is the one reported.
    if (!argument.empty() && argument[0] == '-') return failure("unknown option '" + argument + "'");
    return failure("unexpected argument '" + argument + "'");
  }
  return result;
}

std::string CommandLine::usageLine(const std::string& program) {
  return "usage: " + program + " [--help] [--content-url URL] [--web-engine headless|gtk]";
}

std::string CommandLine::helpText(const std::string& program) {
  return usageLine(program) +
         "\n"
         "\n"
         "The example host application of the Mosaicore framework. It installs the simulated back end,\n"
         "logs to the console (standard error), starts its own message content server on 127.0.0.1,\n"
         "loads its plug-in modules from its PlugIns folder, starts the module manager with the start-up\n"
         "navigation and plays a short session on the main loop:\n"
         "\n"
         "  navigation  it opens screens, goes back, meets a screen that holds a navigation back until\n"
         "              its scan has finished, opens and closes a one-shot window, quits into agent\n"
         "              mode, is reopened, and ends when the system powers off.\n"
         "  settings    the settings screen shows the features' widgets and switches the file shield\n"
         "              off through its worker; the simulated back end applies the change and posts its\n"
         "              notification, which comes back into the screen's observable, the feature's\n"
         "              status items and the dashboard.\n"
         "  messages    the dashboard's messages are fetched over HTTP from the content server with the\n"
         "              view counters in the Cookie header, validated, selected by priority, cached and\n"
         "              displayed on the dashboard among the features' status items; their views are\n"
         "              counted and tracked; a message page opens in the message window and its script\n"
         "              calls the application through the bridge and gets the answer; a second fetch\n"
         "              within the throttle window sends nothing.\n"
         "\n"
         "Each milestone is printed as one line on standard output, after a legend of the words it uses,\n"
         "and a summary line ends the session. The exit status is 0 when the session ran to its end and\n"
         "its lines could be written.\n"
         "\n"
         "options:\n"
         "  -h, --help           print this text and exit\n"
         "  --content-url URL    fetch messages from the server at URL (its /ipm/content, /ipm/track and\n"
         "                       /ipm/page) instead of the built-in one\n"
         "  --web-engine NAME    show message pages with the headless engine (the default) or in real\n"
         "                       windows with the GTK engine (\"gtk\": needs a display)\n";
}

}  // namespace example
