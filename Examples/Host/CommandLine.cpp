#include "Examples/Host/CommandLine.h"

#include <sstream>

namespace example {

bool isWebAddress(const std::string& text) {
  for (const char* scheme : {"http://", "https://"}) {
    std::string prefix(scheme);
    if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

namespace {

CommandLine failure(std::string error) {
  CommandLine result;
  result.action = CommandLine::Action::fail;
  result.error = std::move(error);
  return result;
}

// An option that takes the argument after it as its value.
struct ValueOption {
  const char* name;
  const char* value;  // the value's name in the usage line ("URL")
  const char* help;   // lines joined by '\n'
  // Takes `value` into `commandLine`; answers what is wrong with it, or nothing.
  std::string (*take)(CommandLine& commandLine, const std::string& value);
};

const ValueOption kValueOptions[] = {
    {"--content-url", "URL",
     "fetch messages from the server at URL (its /ipm/content, /ipm/track and\n/ipm/page) instead of the built-in one",
     [](CommandLine& commandLine, const std::string& url) -> std::string {
       if (!isWebAddress(url)) return "'" + url + "' is not an http:// or https:// URL";
       commandLine.contentURL = url;
       return {};
     }},
    {"--web-engine", "NAME",
     "show message pages with the headless engine (\"headless\", the default) or\nin real windows of the GTK engine (\"gtk\": needs a display)",
     [](CommandLine& commandLine, const std::string& name) -> std::string {
       if (name != "headless" && name != "gtk") return "unknown web engine '" + name + "' (headless or gtk)";
       commandLine.webEngine = name;
       return {};
     }},
};

const ValueOption* valueOption(const std::string& argument) {
  for (const auto& option : kValueOptions) {
    if (argument == option.name) return &option;
  }
  return nullptr;
}

// "  <names>" padded to the help column, then the help, its later lines indented to that column.
std::string optionLine(const std::string& names, const std::string& help) {
  constexpr std::size_t kHelpColumn = 23;
  std::string text = "  " + names;
  text += names.size() + 2 < kHelpColumn ? std::string(kHelpColumn - names.size() - 2, ' ') : std::string(" ");
  std::istringstream lines(help);
  bool first = true;
  for (std::string line; std::getline(lines, line); first = false) {
    text += (first ? "" : std::string(kHelpColumn, ' ')) + line + "\n";
  }
  return text;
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
    if (const ValueOption* option = valueOption(argument)) {
      if (i + 1 == arguments.size()) return failure("option '" + argument + "' needs a " + option->value);
      if (std::string error = option->take(result, arguments[++i]); !error.empty()) return failure(error);
      continue;
    }
    // The first bad argument is the one reported.
    if (!argument.empty() && argument[0] == '-') return failure("unknown option '" + argument + "'");
    return failure("unexpected argument '" + argument + "'");
  }
  return result;
}

std::string CommandLine::usageLine(const std::string& program) {
  std::string text = "usage: " + program + " [--help]";
  for (const auto& option : kValueOptions) text += std::string(" [") + option.name + " " + option.value + "]";
  return text;
}

std::string CommandLine::helpText(const std::string& program) {
  std::string options = optionLine("-h, --help", "print this text and exit");
  for (const auto& option : kValueOptions)
    options += optionLine(std::string(option.name) + " " + option.value, option.help);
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
         "  messages    the dashboard's messages are fetched over HTTP from the content server, validated,\n"
         "              selected by priority, cached and displayed on the dashboard, merged with the\n"
         "              features' status items; their views are reported to the server's tracking\n"
         "              addresses and counted in cookies, which the next content request carries in its\n"
         "              Cookie header. Closing them reports their closes; loading them again within the\n"
         "              900-second throttle window sends nothing. A message's page opens in the message\n"
         "              window (the headless page engine loads it from the server); its script calls the\n"
         "              application through the script bridge and gets the answer script.\n"
         "\n"
         "Each milestone is printed as one line on standard output, after a legend of the words it uses,\n"
         "and a summary line (the requests the content server received) ends the session. The exit status\n"
         "is 0 when the session ran to its end and its lines could be written.\n"
         "\n"
         "options:\n" +
         options;
}

}  // namespace example
