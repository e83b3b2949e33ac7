#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace testsupport {

// A fresh folder for the files of one test, removed with everything in it at the end. Throws
// `std::system_error` naming the pattern and the cause when the folder cannot be made.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mosaicore-toolkit-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp(" + pattern + ")");
    }
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Writes `contents` to `name` and answers its path.
  std::string write(const std::string& name, const std::string& contents) const {
    std::string file = *this / name;
    std::ofstream(file, std::ios::binary) << contents;
    return file;
  }
  // Writes a shell script that runs `body` and makes it executable.
  std::string script(const std::string& name, const std::string& body) const {
    std::string file = write(name, "#!/bin/sh\n" + body + "\n");
    ::chmod(file.c_str(), 0755);
    return file;
  }

 private:
  std::string path_;
};

}  // namespace testsupport
