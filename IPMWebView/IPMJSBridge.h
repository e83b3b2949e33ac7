#pragma once

// The script bridge: the handler of the "Korvelium" channel, which reads a page's message, finds the
// function in the export table and calls the page's scripting object.

#include <memory>

#include "IPMWebView/IPMKorvelium.h"
#include "Platform/WebKit/UserContentController.h"

namespace ipmwebview {

// The name of the script channel of message pages.
inline constexpr const char* kKorveliumChannel = "Korvelium";

// Handles the messages of one message page; holds its scripting object strongly. Messages are accepted
// only from the main frame of a document of the page's own origin (for file pages: any file document).
// Main thread.
class IPMJSBridge : public webkit::ScriptMessageHandler {
 public:
  // `korvelium` must be an `IPMKorvelium`; anything else stops the process ("Invalid object passed").
  static std::shared_ptr<IPMJSBridge> create(const std::shared_ptr<foundation::Object>& korvelium);
  void setKorvelium(const std::shared_ptr<foundation::Object>& korvelium);
  const std::shared_ptr<IPMKorvelium>& korvelium() const { return _korvelium; }

  void userContentController(const std::shared_ptr<webkit::UserContentController>& userContentController,
                             const webkit::ScriptMessage& message) override;

 private:
  IPMJSBridge() = default;
  bool acceptsSender(const webkit::FrameInfo& frame) const;

  std::shared_ptr<IPMKorvelium> _korvelium;
};

}  // namespace ipmwebview
