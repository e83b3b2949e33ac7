#pragma once

// What the host builds message pages with: scripting objects, message views, windows and the builder of
// the message server's request addresses.

#include <cstdint>
#include <memory>
#include <string>

#include "IPMWebView/IPMKorvelium.h"
#include "IPMWebView/IPMView.h"
#include "IPMWebView/IPMWindow.h"
#include "Platform/Foundation/Values.h"

namespace ipmwebview {

// Builds the request address of a message page. Any thread.
class IPMURLBuilderProtocol : public virtual foundation::Object {
 public:
  // The https base address of the message server.
  virtual std::string ipmServer() const = 0;
  // `server` followed, when there are parameters, by "?" and "key=value" pairs joined by "&", in the
  // dictionary's order; the base is percent-encoded for a query, each key and value on its own (so that
  // "&", "=" and "+" inside them stay data).
  virtual std::string constructIPMRequestWithServer(const std::string& server,
                                                    const foundation::AnyDictionary& params) const = 0;
};

// The framework's request builder. Its server is a setting of the deployment: the address installed
// with `setServer`, else the environment variable MOSAICORE_IPM_SERVER, else the built-in default.
// Any thread.
class IPMURLBuilder : public IPMURLBuilderProtocol {
 public:
  static constexpr const char* kDefaultServer = "https://ipm.mosaicore.example";

  std::string ipmServer() const override;
  std::string constructIPMRequestWithServer(const std::string& server,
                                            const foundation::AnyDictionary& params) const override;

  // Installs the server address of the process; empty restores the environment's or the default.
  static void setServer(std::string server);
};

// Makes the objects of message pages. Main thread.
class IPMFactoryProtocol : public virtual foundation::Object {
 public:
  virtual std::shared_ptr<IPMKorveliumInternalProtocol> createIPMKorveliumWithURL(
      const std::string& url, const std::shared_ptr<IPMKorveliumDelegate>& delegate) = 0;
  virtual std::shared_ptr<IPMKorveliumInternalProtocol> createIPMKorveliumWithURL(
      const std::string& url, const std::shared_ptr<IPMKorveliumProtocol>& korvelium) = 0;
  virtual std::shared_ptr<IPMViewProtocol> createIPMViewWithKorvelium(
      const std::shared_ptr<IPMKorveliumProtocol>& korvelium, const std::shared_ptr<IPMDisplayProtocol>& display) = 0;
  virtual std::shared_ptr<IPMWindowProtocol> createIPMWindowWithConfig(
      const std::shared_ptr<IPMWindowConfigurationProtocol>& config) = 0;
  virtual std::shared_ptr<IPMURLBuilderProtocol> createIPMURLBuilder() = 0;
};

// The framework's factory; one shared instance, made on first use. Main thread.
class IPMFactory : public IPMFactoryProtocol {
 public:
  static const std::shared_ptr<IPMFactory>& sharedInstance();

  std::shared_ptr<IPMKorveliumInternalProtocol> createIPMKorveliumWithURL(
      const std::string& url, const std::shared_ptr<IPMKorveliumDelegate>& delegate) override;
  std::shared_ptr<IPMKorveliumInternalProtocol> createIPMKorveliumWithURL(
      const std::string& url, const std::shared_ptr<IPMKorveliumProtocol>& korvelium) override;
  std::shared_ptr<IPMViewProtocol> createIPMViewWithKorvelium(
      const std::shared_ptr<IPMKorveliumProtocol>& korvelium,
      const std::shared_ptr<IPMDisplayProtocol>& display) override;
  std::shared_ptr<IPMWindowProtocol> createIPMWindowWithConfig(
      const std::shared_ptr<IPMWindowConfigurationProtocol>& config) override;
  std::shared_ptr<IPMURLBuilderProtocol> createIPMURLBuilder() override;

  // Enables or disables an export for every page (see `IPMKorvelium::JSExport`). Any thread.
  static void JSExport(std::uint64_t export_, bool enable) { IPMKorvelium::JSExport(export_, enable); }
};

}  // namespace ipmwebview
