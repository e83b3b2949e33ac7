#pragma once

// How a write-side record of a worker is written from a back-end member list (`X(Type, name, Name)`):
// a getter overriding the protocol's, a setter, the stored member, and the record's runtime entries.
// Include it in a record's header and source only.

#include "Platform/KOAPI/KOAPIObjectRuntime.h"

#define MOSAICORE_WRITE_RECORD_MEMBER(Type, name, Name)      \
 public:                                                     \
  Type name() const override { return name##_; }             \
  void set##Name(Type value) { name##_ = std::move(value); } \
                                                             \
 private:                                                    \
  Type name##_{};

// The body of `Record::runtimeProperties()` for the members of `MEMBERS`.
#define MOSAICORE_WRITE_RECORD_PROPERTY(Type, name, Name) \
  koapi::runtimeProperty<Self, Type, &Self::name, &Self::set##Name>(#name),
#define MOSAICORE_WRITE_RECORD_RUNTIME_PROPERTIES(Record, MEMBERS)                                       \
  std::span<const koapi::RuntimeProperty<Record>> Record::runtimeProperties() {                          \
    using Self = Record;                                                                                 \
    static const koapi::RuntimeProperty<Self> properties[] = {MEMBERS(MOSAICORE_WRITE_RECORD_PROPERTY)}; \
    return properties;                                                                                   \
  }
