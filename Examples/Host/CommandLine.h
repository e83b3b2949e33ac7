#pragma once

// The command line of the example host.

#include <optional>
#include <string>
#include <vector>

namespace example {

// True for an "http://" or "https://" address with something after the scheme.
bool isWebAddress(const std::string& text);

// What the command line asks for, read from the arguments of `main`. Plain value; any thread.
struct CommandLine {
  enum class Action {
    runSession,  // no arguments, or only options with values: play the session
    showHelp,    // "--help" or "-h"
    fail,        // anything else: `error` says what was wrong
  };

  Action action = Action::runSession;
  std::string error;
  // "--content-url URL": the message content server to use instead of the built-in one. Only an
  // "http://" or "https://" address is taken.
  std::optional<std::string> contentURL;
  // "--web-engine NAME": the page engine of the message window, "headless" (the default) or "gtk"
  // (real windows; needs a display and a build with the GTK engine).
  std::optional<std::string> webEngine;

  // Reads the arguments after the program name.
  static CommandLine parse(const std::vector<std::string>& arguments);

  // "usage: <program> [--help] [--content-url URL]": every option, in the order `helpText` lists them.
  static std::string usageLine(const std::string& program);
  // The text `--help` prints: the usage line and what the program does.
  static std::string helpText(const std::string& program);
};

}  // namespace example
