#include "IPMContent/Implementation/Content/IPMContentSystemTimeProvider.h"

#include "Platform/Foundation/Values.h"

namespace ipmcontent {

double IPMContentSystemTimeProvider::currentTime() const { return foundation::Date::now().timeIntervalSince1970; }

}  // namespace ipmcontent
