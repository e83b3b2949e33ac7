#pragma once

// User defaults: the application's persistent key-value settings with a registration domain of defaults.
//
// A store has two domains, looked up in this order: the application domain (values that were set, kept
// in one JSON file) and the registration domain (defaults handed over with `register_`, kept in memory
// only and given again by every run). Values are what JSON can hold, as values of any type: `Number`
// (or `bool` and the arithmetic types) for Booleans and numbers, `std::string`, `std::vector<std::any>`
// or `std::vector<std::string>` for arrays, `AnyDictionary` for dictionaries; they read back as
// `foundation::toAny` gives them (numbers and Booleans as `Number`).
//
// Persistence: every change rewrites the whole file with `writeFileAtomically`, one writer at a time,
// so that neither a crash nor a second writer leaves a half-written file; the temporary files of writers
// killed mid-write are removed when a store opens the file. A file that cannot be read, or read as a JSON
// object, is set aside with `setAsideDamagedFile` (every damaged copy is kept) with a warning on standard
// error naming the copy, and the store starts empty. A change that cannot be written is kept in memory
// and reported on standard error the same way.
//
// The standard store of the process lives in "<XDG config folder>/<application>/UserDefaults.json": the
// XDG config folder is `$XDG_CONFIG_HOME` when it is an absolute path, else "~/.config"; the application
// is the main bundle's identifier, else the name of the executable. Tests point it at a folder of their
// own with `resetStandardForTesting`.

#include <any>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Values.h"

namespace foundation {

// One store of settings. Usable from any thread: reads and writes are guarded, and writes to the file
// are serialised.
class UserDefaults : public Object {
 public:
  // The standard store of the process, made on first use.
  static std::shared_ptr<UserDefaults> standard();
  // Replaces the standard store with a new one on the file `filePath` (none: the standard place, looked
  // up again). Objects that hold the previous store keep it. Any thread, but meant for tests.
  static void resetStandardForTesting(std::optional<std::string> filePath);
  // The file of the standard store in the standard place.
  static std::string standardFilePath();

  // A store on the file at `filePath`, read now; the file and its folder are made on the first change.
  static std::shared_ptr<UserDefaults> create(std::string filePath);

  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  const std::string& filePath() const { return filePath_; }

  // The value of `key` in the application domain, else in the registration domain; none when neither
  // holds the key.
  std::optional<std::any> object(const std::string& key) const;
  // The Boolean reading of `key`'s value: true for a Boolean true, a non-zero number, a text that is
  // "YES" or "true" (in any case) or a non-zero decimal integer ("1", "-2", "+07"); false for anything
  // else and for a missing key.
  bool bool_(const std::string& key) const;
  // The same reading, none when no domain holds the key: one look-up where a caller would otherwise ask
  // `object` first.
  std::optional<bool> optionalBool(const std::string& key) const;
  // The integer reading: a number truncated toward zero, a Boolean as 0 or 1, a text holding a decimal
  // integer; 0 otherwise.
  std::int64_t integer(const std::string& key) const;
  // The value when it is a text.
  std::optional<std::string> string(const std::string& key) const;
  // The value when it is an array.
  std::optional<std::vector<std::any>> array(const std::string& key) const;
  // The value when it is an array of texts only.
  std::optional<std::vector<std::string>> stringArray(const std::string& key) const;
  // The value when it is a dictionary.
  std::optional<AnyDictionary> dictionary(const std::string& key) const;

  // Stores `value` under `key` in the application domain and writes the file; an empty `std::any`
  // removes the key. Throws `JSONError` (`unrepresentable`) for a value JSON cannot hold or a key that
  // is not UTF-8, and then changes nothing.
  void set(const std::any& value, const std::string& key);
  // Removes `key` from the application domain (the registration domain still answers for it) and writes
  // the file when something was removed.
  void removeObject(const std::string& key);
  // Adds `registrationDictionary` to the registration domain, replacing earlier defaults of the same
  // keys. Nothing is written. Throws `JSONError` as `set` does, before changing anything.
  void register_(const AnyDictionary& registrationDictionary);

  // The values of the application domain over those of the registration domain.
  AnyDictionary dictionaryRepresentation() const;

 private:
  explicit UserDefaults(std::string filePath);

  struct Entry {
    std::optional<nlohmann::json> stored;      // application domain
    std::optional<nlohmann::json> registered;  // registration domain
    const nlohmann::json* effective() const { return stored ? &*stored : registered ? &*registered : nullptr; }
  };

  void load();
  // The value of `key` in the first domain that has it, copied under the lock; none when absent.
  std::optional<nlohmann::json> lookUp(const std::string& key) const;
  // Under `mutex_`: the application domain as a document and its generation.
  nlohmann::json storedDocumentLocked() const;
  // Writes `document` of generation `generation` unless a later generation has been written already.
  void persist(const nlohmann::json& document, std::uint64_t generation);

  const std::string filePath_;

  mutable std::mutex mutex_;  // guards entries_ and generation_
  std::unordered_map<std::string, Entry> entries_;
  std::uint64_t generation_ = 0;

  std::mutex fileMutex_;  // one writer of the file at a time; guards writtenGeneration_
  std::uint64_t writtenGeneration_ = 0;
};

}  // namespace foundation
