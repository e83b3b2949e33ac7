#include "Examples/Host/CommandLine.h"

namespace example {

CommandLine CommandLine::parse(const std::vector<std::string>& arguments) {
  CommandLine result;
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h") {
      result.action = Action::showHelp;
      continue;
    }
    result.action = Action::fail;
    if (!argument.empty() && argument[0] == '-') {
      result.error = "unknown option '" + argument + "'";
    } else {
      result.error = "unexpected argument '" + argument + "'";
    }
    // The first bad argument is the one reported.
    return result;
  }
  return result;
}

std::string CommandLine::usageLine(const std::string& program) { return "usage: " + program + " [--help]"; }

std::string CommandLine::helpText(const std::string& program) {
  return usageLine(program) +
         "\n"
         "\n"
         "The example host application of the Mosaicore framework. It installs the simulated back end,\n"
         "logs to the console (standard error), loads its plug-in modules from its PlugIns folder, starts\n"
         "the module manager with the start-up navigation and plays a short session on the main loop:\n"
         "it opens screens, goes back, meets a screen that holds a navigation back until its scan has\n"
         "finished, opens and closes a one-shot window, quits into agent mode, is reopened, and ends\n"
         "when the system powers off. Each route change, window and notification is printed as one\n"
         "line on standard output, after a legend of the words it uses. The exit status is 0 when\n"
         "the session ran to its end and its lines could be written.\n"
         "\n"
         "options:\n"
         "  -h, --help   print this text and exit\n";
}

}  // namespace example
