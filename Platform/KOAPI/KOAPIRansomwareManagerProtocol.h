#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Object.h"
#include "Platform/KOAPI/KOAPIRansomwareProtection.h"

namespace koapi {

// The back end's ransomware-protection manager: protected folders and their rules. Usable from any thread;
// its blocking calls run on the caller's thread and follow the rules of `KOAPIFactory.h`. Every change
// it makes is reported with "KOAPIRansomwareShieldConfigChangedNotification", the new rules under
// "KOAPIExceptionsKey". The lists are passed as they are: the back end checks and normalises them.
class KOAPIRansomwareManagerProtocol : public virtual foundation::Object {
 public:
  // The current rules; null when the back end answers nothing.
  virtual std::shared_ptr<KOAPIRansomwareShieldRulesProtocol> getRules() = 0;
  // The extensions the back end counts in `category`, in its own order; empty for a category it has none
  // for. Never throws: a back end that cannot answer answers an empty list.
  virtual std::vector<std::string> getExtensionsForCategory(KOAPIRansomwareExtensionCategories category) = 0;

  virtual void addWithProtectedDirectories(const std::vector<std::string>& directories) = 0;
  virtual void removeWithProtectedDirectories(const std::vector<std::string>& directories) = 0;
  virtual void addWithProtectedExtensions(const std::vector<std::string>& extensions) = 0;
  virtual void removeWithProtectedExtensions(const std::vector<std::string>& extensions) = 0;
  virtual void addWithTrustedApplications(const std::vector<std::string>& applications) = 0;
  virtual void removeWithTrustedApplications(const std::vector<std::string>& applications) = 0;
};

}  // namespace koapi
