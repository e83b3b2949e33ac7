#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "KouConfig/XorStream.h"

namespace kouconfigtest {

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
    if (scrambled) kouconfig::XorStream::scramble(bytes);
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
