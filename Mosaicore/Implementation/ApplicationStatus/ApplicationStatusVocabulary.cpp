#include "Mosaicore/Implementation/ApplicationStatus/ApplicationStatusVocabulary.h"

namespace mosaicore {

std::string ProductVersionSpec::short_() const {
  return std::to_string(majorNumber) + "." + std::to_string(minorNumber) + "." + std::to_string(patchNumber);
}

}  // namespace mosaicore
