#pragma once

#include "Platform/Foundation/Values.h"

namespace mosaicore {

// What the clean-up provider service (`modulekit::CleanupProviding`, registered under
// `ServiceName::CleanupProvider`) reports of a clean-up scan: a short and a long form, each keyed by
// text. A value type.
struct UMCCleanupScanResult {
  foundation::AnyDictionary shortData;
  foundation::AnyDictionary longData;
};

}  // namespace mosaicore
