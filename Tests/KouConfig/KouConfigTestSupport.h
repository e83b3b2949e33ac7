#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "Platform/Foundation/Values.h"

namespace kouconfigtest {

// The defaults key as the build sets it (KOUCONFIG_DEFAULTS_KEY), decoded here on its own: a reader that
// unscrambles with any other key must fail the tests, so they never scramble with the reader's code.
inline foundation::Data buildKey() {
  const std::string hex = KOUCONFIG_TEST_DEFAULTS_KEY_HEX;
  foundation::Data key;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    key.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return key;
}

// `data` scrambled as the writer of a defaults file scrambles it, as if it stood at file position
// `offset`: the byte at position p is XORed with key[p mod 64].
inline foundation::Data scrambled(foundation::Data data, std::size_t offset = 0) {
  static const foundation::Data key = buildKey();
  for (std::size_t i = 0; i < data.size(); ++i) data[i] ^= key[(offset + i) % key.size()];
  return data;
}

// A fresh folder for the files of one test, removed with them at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mosaicore-kouconfig-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Writes `contents` to the file `name` and answers its path; `scrambled` writes it as a scrambled
  // defaults file.
  std::string write(const std::string& name, const std::string& contents, bool scrambled = false) const {
    foundation::Data bytes(contents.begin(), contents.end());
    if (scrambled) bytes = kouconfigtest::scrambled(std::move(bytes));
    std::string file = path_ + "/" + name;
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return file;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace kouconfigtest
