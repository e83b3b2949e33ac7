// Logging configurations from untrusted bytes, read from a file as the set-up reads them. Inputs that
// mention file appenders are skipped: they would create files at paths the input chooses.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Values.h"
#include "Platform/Logging/LoggerFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = foundation::charactersOf(data, size);
  if (text.find("file") != std::string_view::npos) return 0;
  static const std::string path = "/tmp/mosaicore-logging-fuzz-" + std::to_string(getpid()) + ".conf";
  if (!foundation::FileManager::defaultManager()->createFile(path, foundation::Data(data, data + size))) return 0;
  auto factory = logging::LoggerFactory::create();
  try {
    factory->configure(foundation::URL::fileURLWithPath(path));
    // Memory appenders only (console lines would flood the run): write one line through what was accepted.
    factory->logger("Fuzz")->severe("line", "f", "F.cpp", 1);
  } catch (const logging::LoggerFactoryErrors&) {
    // Rejected with a clear error: what the parser is for.
  }
  std::remove(path.c_str());
  return 0;
}
