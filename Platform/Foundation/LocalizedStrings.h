#pragma once

// Localised texts: the string tables of a bundle's resources, and the framework's own resources folder.
//
// A resources folder holds one folder per language, "<language>.lproj" ("en.lproj", "de.lproj",
// "pt_BR.lproj", "Base.lproj"), and in it one JSON file per table, "<Table>.json": an object whose
// members map keys to texts. The default table is "Localizable". A text is looked up in the preferred
// languages in order, each as written and then by its language code alone ("pt_BR", then "pt"), then in
// "en" and "Base".

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace foundation {

class Bundle;

// Looks texts up in the string tables of resources folders; tables are read once and kept. Usable from
// any thread.
class StringTables {
 public:
  // The text of `key` in `table` of the resources folder `resourcePath`. A key found in no table answers
  // `value` when it is not empty, else the key itself. A table that is not a JSON object of texts is
  // reported once on standard error and treated as empty.
  static std::string localizedString(const std::string& resourcePath, const std::string& key,
                                     const std::string& value = {}, const std::string& table = "Localizable");

  // The user's languages, most preferred first: from `LANGUAGE` (a colon-separated list), then the first
  // of `LC_ALL`, `LC_MESSAGES` and `LANG` that is set ("de_DE.UTF-8" gives "de_DE"; "C" and "POSIX"
  // name none), unless a test has set its own.
  static std::vector<std::string> preferredLanguages();
  // Replaces the user's languages (none: back to the environment's) and forgets the tables read so far.
  static void setPreferredLanguagesForTesting(std::optional<std::vector<std::string>> languages);
};

// `StringTables::localizedString` in the resources folder of `bundle`.
std::string localizedString(const Bundle& bundle, const std::string& key, const std::string& value = {},
                            const std::string& table = "Localizable");

// The framework's own resources, which ship beside its shared library: the folder "Mosaicore.resources"
// in the folder of the loaded framework library, unless the host or a test names another folder. Usable
// from any thread.
class FrameworkBundle {
 public:
  // The folder "Mosaicore.resources" next to the framework library.
  static inline const std::string kResourceFolderName = "Mosaicore.resources";
  // The library's SONAME, the name the loader knows it by; it carries the minor version
  // (cmake/Mosaicore.cmake).
  static inline const std::string kLibraryFileName = "libMosaicore.so.0.1";

  // The framework's resources folder: the one set with `setResourcePath`, else the one next to the
  // loaded framework library; none when the library is not loaded (or not found).
  static std::optional<std::string> resourcePath();
  // Names the framework's resources folder (none: find it next to the library again).
  static void setResourcePath(std::optional<std::string> path);
  // `StringTables::localizedString` in the framework's resources; without a resources folder, `value`
  // when it is not empty, else the key.
  static std::string localizedString(const std::string& key, const std::string& value = {},
                                     const std::string& table = "Localizable");
};

}  // namespace foundation
