#pragma once

// A JSON value held by a type whose header does not need the JSON library: only its forward declarations
// reach the files that include this one. Code that reads the value includes "Platform/Foundation/JSON.h".

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace foundation {

// Owns one JSON value (an empty object unless given another); copies are deep. Plain value.
class JSONBox {
 public:
  JSONBox();
  explicit JSONBox(nlohmann::json value);
  JSONBox(const JSONBox& other);
  JSONBox(JSONBox&& other) noexcept;
  JSONBox& operator=(const JSONBox& other);
  JSONBox& operator=(JSONBox&& other) noexcept;
  ~JSONBox();

  nlohmann::json& value() { return *value_; }
  const nlohmann::json& value() const { return *value_; }
  nlohmann::json& operator*() { return *value_; }
  const nlohmann::json& operator*() const { return *value_; }
  nlohmann::json* operator->() { return value_.get(); }
  const nlohmann::json* operator->() const { return value_.get(); }
  // The member `key` of an object, added as null when it is missing (as the library's own `[]` does).
  nlohmann::json& operator[](const std::string& key);

 private:
  std::unique_ptr<nlohmann::json> value_;  // never null, but after a move
};

}  // namespace foundation
