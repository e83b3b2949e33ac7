/*
 * Keeps settings in memory as JSON values in two layers, stored over registered, and mirrors the
 * stored layer to one file. Loading fills the stored layer once; after that, reads are answered
 * from memory. A change updates the map, takes the next generation number and copies the stored
 * layer in one locked step, then writes that copy under a second lock. The generation number lets
 * writers reach the file in any order without an older state replacing a newer one. Typed getters
 * interpret the JSON value on each read, so the stored form never changes.
 */
#include "Platform/Foundation/UserDefaults.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>
#include <utility>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Diagnostics.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/JSON.h"

namespace foundation {

namespace {

void warn(const std::string& message) { reportDiagnostic(DiagnosticLevel::warning, "user defaults", message); }

// `lowerCase` must already be in lower case, since only `text` is folded. The folding covers ASCII
// letters alone and so doesn't depend on the locale.
bool equalsIgnoringCase(std::string_view text, std::string_view lowerCase) {
  if (text.size() != lowerCase.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerCase[i]) return false;
  }
  return true;
}

// Digits after an optional sign, nothing else; sets `nonZero` when one of them is not 0.
bool isIntegerText(std::string_view text, bool& nonZero) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (text.empty()) return false;
  nonZero = false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    if (c != '0') nonZero = true;
  }
  return true;
}

// Integer text is judged by its digits and never converted, so a number too long for 64 bits still
// reads as true. A fraction counts as non-zero: 0.5 is true here, while `integerReading` truncates
// it to 0.
bool booleanReading(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::boolean:
      return value.get<bool>();
    case nlohmann::json::value_t::number_integer:
      return value.get<std::int64_t>() != 0;
    case nlohmann::json::value_t::number_unsigned:
      return value.get<std::uint64_t>() != 0;
    case nlohmann::json::value_t::number_float:
      return value.get<double>() != 0;
    case nlohmann::json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      if (equalsIgnoringCase(text, "yes") || equalsIgnoringCase(text, "true")) return true;
      bool nonZero = false;
      return isIntegerText(text, nonZero) && nonZero;
    }
    default:
      return false;
  }
}

// Numbers outside the 64-bit signed range are clamped to its nearest end, while text outside it
// gives 0.
std::int64_t integerReading(const nlohmann::json& value) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  switch (value.type()) {
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? 1 : 0;
    case nlohmann::json::value_t::number_integer:
      return value.get<std::int64_t>();
    case nlohmann::json::value_t::number_unsigned: {
      auto number = value.get<std::uint64_t>();
      return number > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<std::int64_t>(number);
    }
    case nlohmann::json::value_t::number_float: {
      double number = std::trunc(value.get<double>());
      // As a double this constant rounds up to 2^63, one more than `kMax`, so `>=` catches every
      // value too large for the cast below, whose result would be undefined.
      if (number >= 9223372036854775807.0) return kMax;
      if (number <= -9223372036854775808.0) return kMin;
      return static_cast<std::int64_t>(number);
    }
    case nlohmann::json::value_t::string: {
      std::string_view text = value.get_ref<const std::string&>();
      // `std::from_chars` takes a minus but no plus, so a leading plus is dropped: "+7" gives 7.
      // In "+-5" the plus stays, which makes the parse fail and give 0 instead of -5.
      if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
      std::int64_t result = 0;
      auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
      // The parse must also use up the whole text: "12" gives 12, but "12px" gives 0.
      return error == std::errc() && end == text.data() + text.size() ? result : 0;
    }
    default:
      return 0;
  }
}

// The name becomes one folder in the settings path, so an empty name, "." or "..", or one with a
// slash is passed over for the next candidate; otherwise the file could land in another folder.
std::string applicationName() {
  auto acceptable = [](const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
  };
  if (auto main = Bundle::main(); main && main->bundleIdentifier() && acceptable(*main->bundleIdentifier())) {
    return *main->bundleIdentifier();
  }
  std::string executable = program_invocation_short_name ? program_invocation_short_name : "";
  return acceptable(executable) ? executable : "mosaicore";
}

// "/a/b.json" gives "/a", "/b.json" gives "/" and "b.json" gives ".", so the result is never
// empty.
std::string folderOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

struct StandardSlot {
  std::mutex mutex;
  std::shared_ptr<UserDefaults> store;
  std::optional<std::string> filePath;
};
// The slot is never deleted, so code that still runs while static objects are destroyed at exit
// can use it.
StandardSlot& standardSlot() {
  static auto* slot = new StandardSlot();
  return *slot;
}

}  // namespace

std::string UserDefaults::standardFilePath() {
  std::string config;
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the environment is only read
  if (const char* value = std::getenv("XDG_CONFIG_HOME"); value && value[0] == '/') {
    config = value;
  } else {
    config = FileManager::defaultManager()->homeDirectoryForCurrentUser().path();
    if (!config.ends_with('/')) config += '/';
    config += ".config";
  }
  return config + "/" + applicationName() + "/UserDefaults.json";
}

std::shared_ptr<UserDefaults> UserDefaults::standard() {
  StandardSlot& slot = standardSlot();
  std::lock_guard lock(slot.mutex);
  // Creating under the lock makes simultaneous first callers share one store; they wait while its
  // file is loaded.
  if (!slot.store) slot.store = create(slot.filePath ? *slot.filePath : standardFilePath());
  return slot.store;
}

void UserDefaults::resetStandardForTesting(std::optional<std::string> filePath) {
  StandardSlot& slot = standardSlot();
  // Declared outside the locked block so that the old store, if this was its last reference, is
  // destroyed after the mutex is released.
  std::shared_ptr<UserDefaults> previous;
  {
    std::lock_guard lock(slot.mutex);
    previous = std::move(slot.store);
    slot.filePath = std::move(filePath);
  }
}

std::shared_ptr<UserDefaults> UserDefaults::create(std::string filePath) {
  // The constructor is private, which rules out `std::make_shared`.
  std::shared_ptr<UserDefaults> store(new UserDefaults(std::move(filePath)));
  store->load();
  return store;
}

UserDefaults::UserDefaults(std::string filePath) : filePath_(std::move(filePath)) {}

void UserDefaults::load() {
  removeStaleTemporaryFiles(filePath_);
  auto contents = FileManager::defaultManager()->contents(filePath_);
  std::string problem;
  nlohmann::json document;
  if (!contents) {
    // A missing file or folder is the normal first run: the store starts empty without a warning.
    // `errno` still has to be the one left by `contents`, so no call may come between.
    if (errno == ENOENT || errno == ENOTDIR) return;
    problem = std::string("cannot be read: ") + systemErrorDescription(errno);
  } else {
    try {
      document = parseJSON(charactersOf(*contents));
      if (!document.is_object()) problem = "the document is " + json::kindName(document) + ", not an object";
    } catch (const JSONError& error) {
      problem = error.description();
    }
    if (!problem.empty()) problem = "is damaged (" + problem + ")";
  }
  if (!problem.empty()) {
    // Set aside, never dropped: the next change would otherwise replace the only copy of the settings.
    try {
      std::string aside = setAsideDamagedFile(filePath_);
      warn(printablePath(filePath_) + " " + problem + "; set aside as " + printablePath(aside) +
           ", the defaults apply");
    } catch (const Error& error) {
      warn(printablePath(filePath_) + " " + problem + " and cannot be set aside (" + error.description() +
           "); the defaults apply");
    }
    return;
  }
  std::lock_guard lock(mutex_);
  // Loading leaves `generation_` at 0, so the first change gets 1 and passes the check in
  // `persist`.
  for (auto& [key, value] : document.items()) entries_[key].stored = std::move(value);
}

// Returns a copy so that callers can convert the value after the lock is released, untouched by
// later changes.
std::optional<nlohmann::json> UserDefaults::lookUp(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  if (const nlohmann::json* value = found->second.effective()) return *value;
  return std::nullopt;
}

std::optional<std::any> UserDefaults::object(const std::string& key) const {
  auto value = lookUp(key);
  if (!value) return std::nullopt;
  return toAny(*value);
}

bool UserDefaults::bool_(const std::string& key) const { return optionalBool(key).value_or(false); }

std::optional<bool> UserDefaults::optionalBool(const std::string& key) const {
  // Reads the value in place under the lock instead of through `lookUp`, which saves copying a
  // possibly large value for one Boolean.
  std::lock_guard lock(mutex_);
  auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  const nlohmann::json* value = found->second.effective();
  if (!value) return std::nullopt;
  return booleanReading(*value);
}

std::int64_t UserDefaults::integer(const std::string& key) const {
  auto value = lookUp(key);
  return value ? integerReading(*value) : 0;
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
  auto value = lookUp(key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<std::vector<std::any>> UserDefaults::array(const std::string& key) const {
  auto value = lookUp(key);
  if (!value || !value->is_array()) return std::nullopt;
  return std::any_cast<std::vector<std::any>>(toAny(*value));
}

std::optional<std::vector<std::string>> UserDefaults::stringArray(const std::string& key) const {
  auto value = lookUp(key);
  if (!value || !value->is_array()) return std::nullopt;
  std::vector<std::string> result;
  result.reserve(value->size());
  for (const auto& element : *value) {
    // One element that is not text rejects the whole array; an empty array gives an empty vector,
    // not none.
    if (!element.is_string()) return std::nullopt;
    result.push_back(element.get<std::string>());
  }
  return result;
}

std::optional<AnyDictionary> UserDefaults::dictionary(const std::string& key) const {
  auto value = lookUp(key);
  if (!value || !value->is_object()) return std::nullopt;
  return toAnyDictionary(*value);
}

// The caller must hold `mutex_`. Registered defaults are left out, so they never reach the file.
nlohmann::json UserDefaults::storedDocumentLocked() const {
  nlohmann::json document = nlohmann::json::object();
  for (const auto& [key, entry] : entries_) {
    if (entry.stored) document[key] = *entry.stored;
  }
  return document;
}

void UserDefaults::set(const std::any& value, const std::string& key) {
  if (!value.has_value()) {
    removeObject(key);
    return;
  }
  // Conversion comes before the lock because it can throw, and the map must then be unchanged.
  nlohmann::json converted = toJSON(value);
  // Text that is not UTF-8, in the value or the key, could not be written: refuse it before any change.
  (void)serializeJSON(converted);
  (void)serializeJSON(nlohmann::json(key));
  nlohmann::json document;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    entries_[key].stored = std::move(converted);
    // The change, its number and the copy belong under one lock: a higher generation then always
    // means a document that includes all earlier changes.
    generation = ++generation_;
    document = storedDocumentLocked();
  }
  // Written after `mutex_` is released, so readers don't wait for the disk.
  persist(document, generation);
}

void UserDefaults::removeObject(const std::string& key) {
  nlohmann::json document;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(key);
    // A key with only a registered default counts as absent here, and the file is not rewritten.
    if (found == entries_.end() || !found->second.stored) return;
    found->second.stored.reset();
    // An entry with neither value would only take up room in the map, so it goes.
    if (!found->second.registered) entries_.erase(found);
    generation = ++generation_;
    document = storedDocumentLocked();
  }
  persist(document, generation);
}

void UserDefaults::register_(const AnyDictionary& registrationDictionary) {
  // The pointers refer to keys in the caller's dictionary, which outlives this call. Converting
  // everything first means that a value that throws leaves no half-made registration.
  std::vector<std::pair<const std::string*, nlohmann::json>> converted;
  converted.reserve(registrationDictionary.size());
  for (const auto& [key, value] : registrationDictionary) converted.emplace_back(&key, toJSON(value));
  std::lock_guard lock(mutex_);
  for (auto& [key, value] : converted) entries_[*key].registered = std::move(value);
}

AnyDictionary UserDefaults::dictionaryRepresentation() const {
  // One lock over the whole loop gives a picture of a single moment, not a mix of states before
  // and after a change.
  std::lock_guard lock(mutex_);
  AnyDictionary result;
  for (const auto& [key, entry] : entries_) {
    if (const nlohmann::json* value = entry.effective()) result.emplace(key, toAny(*value));
  }
  return result;
}

// If generations 5 and 6 are waiting and 6 writes first, 5 finds 6 in `writtenGeneration_` and
// returns; nothing is lost, as document 6 contains change 5.
void UserDefaults::persist(const nlohmann::json& document, std::uint64_t generation) {
  std::string bytes = serializeJSON(document, 2);
  std::lock_guard lock(fileMutex_);
  // A writer that took the lock later may have written a newer state already: never put an older one back.
  if (generation <= writtenGeneration_) return;
  try {
    FileManager::defaultManager()->createDirectory(folderOf(filePath_), true);
    // Mode 0600 lets only the file's owner read and write the settings.
    writeFileAtomically(filePath_, bytes, 0600);
  } catch (const Error& error) {
    warn("cannot write " + printablePath(filePath_) + " (" + error.description() +
         "); the change is kept in memory only");
    return;
  }
  // Recorded only after a successful write. A failed change still reaches the file with the next
  // successful one, since each document holds all stored values.
  writtenGeneration_ = generation;
}

}  // namespace foundation
