#pragma once

// The parameters provider a product feature derives its own from: it keeps the feature's data in the
// user storage and fills the parameters each message element asks for from the subclass's values.

#include <any>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ModuleKit/Services/ServiceAccessors.h"
#include "ModuleKit/Services/UserStorageProviding.h"
#include "ModuleKit/SharedServices.h"
#include "Mosaicore/Implementation/IPM/IPMIntegratorProtocol.h"
#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/RawRepresentable.h"

namespace mosaicore {

namespace detail {

// The name under which a parameter is delivered: its raw value, for an enumeration with a case table or
// a string identifier.
template <class Parameter>
std::string ipmParameterName(const Parameter& parameter) {
  if constexpr (foundation::RawRepresentableEnum<Parameter>) {
    return std::string(foundation::rawValue(parameter));
  } else {
    return parameter.rawValue;
  }
}

}  // namespace detail

// Stores a `Data` value (JSON-codable) under one user-storage key, read once at construction and written
// by `save()`, and answers the parameters of an element: the element's own list in `allowedElements`
// when it has one, else `allElements`, each parameter delivered under its name when the subclass's
// `getIpmValue` gives a value. `Parameter` is an enumeration with text raw values (or a string
// identifier). Used from one thread at a time; its promises are settled before they are returned.
template <class Data, class Parameter>
class IPMParametersManager : public IPMParametersProviding {
  const std::shared_ptr<modulekit::UserStorageProviding> storage_;
  const modulekit::UserStorageKeys confFileName_;

 public:
  using Parameters = std::vector<Parameter>;

  // The user-storage service is a prerequisite: without it the process stops. Stored data that is
  // missing or no longer decodes as `Data` gives `defaultData`.
  IPMParametersManager(const std::shared_ptr<modulekit::SharedServicesProtocol>& services,
                       modulekit::UserStorageKeys confFileName, Data defaultData)
      : storage_(requiredStorage(services)), confFileName_(std::move(confFileName)), data(std::move(defaultData)) {
    try {
      data = storage_->template get<Data>(confFileName_);
    } catch (const std::exception&) {
      // Keeps the default.
    }
  }

  const std::shared_ptr<modulekit::UserStorageProviding>& storage() const { return storage_; }
  const modulekit::UserStorageKeys& confFileName() const { return confFileName_; }

  // Writes `data` under `confFileName`; a failed write is dropped, `data` stays as it is.
  void save() {
    try {
      storage_->set(data, confFileName_);
    } catch (const std::exception&) {
      // Nothing is reported: the data is kept in memory until the next save.
    }
  }

  // The value of one parameter, none when the manager has none. The base class has none.
  virtual std::optional<std::any> getIpmValue(const Parameter& /*param*/) const { return std::nullopt; }
  // The same, computed from a result of the activity statistics.
  virtual std::optional<std::any> getIpmValue(
      const Parameter& /*param*/, const std::shared_ptr<koapi::KOAPIEventLogActivityDataProtocol>& /*from*/) const {
    return std::nullopt;
  }

  std::shared_ptr<ParametersPromise> ipmParameters(DORIPMElements element) const override {
    return ParametersPromise::value(collect(element, [this](const Parameter& param) { return getIpmValue(param); }));
  }
  foundation::AnyDictionary ipmParameters(
      DORIPMElements element, const std::shared_ptr<koapi::KOAPIEventLogActivityDataProtocol>& from) const override {
    return collect(element, [this, &from](const Parameter& param) { return getIpmValue(param, from); });
  }

  // The stored data, changed in memory until `save()`.
  Data data;
  // The parameters of every element, and of particular elements; both none until the owner sets them.
  std::optional<Parameters> allElements;
  std::optional<std::map<DORIPMElements, Parameters>> allowedElements;

 private:
  static std::shared_ptr<modulekit::UserStorageProviding> requiredStorage(
      const std::shared_ptr<modulekit::SharedServicesProtocol>& services) {
    auto storage = modulekit::userStorage(services);
    if (!storage) foundation::fatalError("IPMParametersManager: no user-storage service is registered");
    return storage;
  }

  // The element's list of parameters, none when neither list applies.
  const Parameters* parametersFor(DORIPMElements element) const {
    if (allowedElements) {
      const auto found = allowedElements->find(element);
      if (found != allowedElements->end()) return &found->second;
    }
    return allElements ? &*allElements : nullptr;
  }

  template <class ValueOf>
  foundation::AnyDictionary collect(DORIPMElements element, const ValueOf& valueOf) const {
    foundation::AnyDictionary parameters;
    const Parameters* list = parametersFor(element);
    if (list == nullptr) return parameters;
    for (const auto& param : *list) {
      if (auto value = valueOf(param)) parameters[detail::ipmParameterName(param)] = std::move(*value);
    }
    return parameters;
  }
};

}  // namespace mosaicore
