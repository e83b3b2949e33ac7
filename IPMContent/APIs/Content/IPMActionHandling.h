#pragma once

// The carrier of a message's actions, which a feature's messaging integration hands out and a session
// context takes along.

#include "Platform/Foundation/Object.h"

namespace ipmcontent {

// Carries out a message's actions. The host declares and implements what it does; messaging only holds
// and forwards it. Main thread.
class IPMActionHandling : public virtual foundation::Object {};

}  // namespace ipmcontent
