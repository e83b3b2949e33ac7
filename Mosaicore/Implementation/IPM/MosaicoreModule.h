#pragma once

#include "Platform/Foundation/Object.h"

namespace mosaicore {

// The anchor of the framework's own bundle: the framework's resources are the ones that ship beside the
// library holding this class, found once and kept (`foundation::FrameworkBundle`), and the framework's
// localized-string look-ups name them. It has no members.
class MosaicoreModule final : public foundation::Object {};

}  // namespace mosaicore
