#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace testsupport {

// A fresh folder for the files of one test, named `name` and six random characters, removed with
// everything in it at the end. It is made in the temporary folder, which the test main points at a
// folder of the process's own (Tests/Support/TestMain.cpp): what a test leaves behind, a death test's
// child for one, goes when the process ends. Throws `std::system_error` naming the pattern and the cause
// when the folder cannot be made.
class TempFolder {
 public:
  explicit TempFolder(std::string_view name = "folder") {
    const std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    std::string made = pattern;  // mkdtemp fills in the X's even when it fails
    if (mkdtemp(made.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp(" + pattern + ")");
    }
    path_ = made;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Writes `contents` to `name` (a path below the folder, whose folders are made) and answers its path.
  std::string write(const std::string& name, const std::string& contents) const {
    std::string file = *this / name;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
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
