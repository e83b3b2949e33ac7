// The cookie store's file, as another process or a damaged disk may leave it: the store opens with the
// cookies it can read and none it cannot, never crashes, and every cookie it answers has a name that can
// go into a request header as it is. A file it cannot read is set aside beside it: each input gets a
// folder of its own, removed afterwards.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/Foundation/HTTPCookie.h"
#include "Platform/Foundation/HTTPCookieStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = "/tmp/mosaicore-cookie-fuzz-" + std::to_string(::getpid());
  static const std::string path = folder + "/Cookies.json";
  std::filesystem::create_directories(folder);
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  } else {
    return 0;
  }
  auto store = foundation::HTTPCookieStorage::create(path, [] { return foundation::Date{0}; });
  auto cookies = store->cookies();
  for (const auto& cookie : cookies) {
    if (!foundation::HTTPCookie::isToken(cookie.name())) std::abort();
  }
  (void)foundation::HTTPCookie::requestHeaderFields(cookies);
  store.reset();
  std::filesystem::remove_all(folder);
  return 0;
}
