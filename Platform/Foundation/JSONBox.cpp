#include "Platform/Foundation/JSONBox.h"

#include <utility>

#include "Platform/Foundation/JSON.h"

namespace foundation {

JSONBox::JSONBox() : value_(std::make_unique<nlohmann::json>(nlohmann::json::object())) {}
JSONBox::JSONBox(nlohmann::json value) : value_(std::make_unique<nlohmann::json>(std::move(value))) {}
JSONBox::JSONBox(const JSONBox& other) : value_(std::make_unique<nlohmann::json>(*other.value_)) {}
JSONBox::JSONBox(JSONBox&& other) noexcept = default;
JSONBox& JSONBox::operator=(const JSONBox& other) {
  if (this != &other) value_ = std::make_unique<nlohmann::json>(*other.value_);
  return *this;
}
JSONBox& JSONBox::operator=(JSONBox&& other) noexcept = default;
JSONBox::~JSONBox() = default;

nlohmann::json& JSONBox::operator[](const std::string& key) { return (*value_)[key]; }

}  // namespace foundation
