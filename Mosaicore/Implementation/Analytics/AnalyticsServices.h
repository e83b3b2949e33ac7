#pragma once

// The analytics service that screens report to, and the small values the telemetry service takes. The
// telemetry service (`modulekit::TallyReporting`, found with `modulekit::tally`) and the service that ends
// the application (`modulekit::AppTerminating`, `modulekit::appTerminator`) are the host's, with
// operations of its choice.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "ModuleKit/AnalyticsReporting.h"
#include "ModuleKit/SharedServices.h"
#include "Platform/KOAPI/KOAPITallyProductRatingProtocol.h"

namespace mosaicore {

// The analytics service: what the user saw and did, placed by section and view. The host registers it
// under `ServiceName::AnalyticsReporting`. Main thread.
class ReporterProtocol : public virtual modulekit::AnalyticsReporting,
                         public virtual modulekit::BackgroundServiceProtocol {
 public:
  virtual void reportCustomEvent(const std::string& event, const std::string& section, const std::string& view) = 0;
  virtual void reportButtonClick(const std::string& id, const std::string& section, const std::string& view) = 0;
  virtual void reportScreenDisplay(const std::string& view, const std::string& section) = 0;
  using modulekit::AnalyticsReporting::reportScreenDisplay;
};

// Whatever names its control for automation. Threads as the adopter says.
class AccessibilityIdProvider : public virtual foundation::Object {
 public:
  virtual std::string accessibilityIdentifier() const = 0;
};

// A rating of the product the user gave, handed to the telemetry service. Immutable; any thread.
class TallyProductRating final : public koapi::KOAPITallyProductRatingProtocol {
 public:
  TallyProductRating(std::uint32_t score, std::optional<std::string> text, std::optional<std::string> origin,
                     std::optional<std::string> name)
      : score_(score), text_(std::move(text)), origin_(std::move(origin)), name_(std::move(name)) {}

  std::uint32_t score() const override { return score_; }
  std::optional<std::string> text() const override { return text_; }
  std::optional<std::string> origin() const override { return origin_; }
  std::optional<std::string> name() const override { return name_; }

 private:
  std::uint32_t score_;
  std::optional<std::string> text_;
  std::optional<std::string> origin_;
  std::optional<std::string> name_;
};

// The product a telemetry report speaks for. Plain value; any thread.
struct TallyMetadata {
  TallyMetadata(std::uint32_t code, std::optional<std::uint32_t> variant)
      : productCode(code), productVariant(variant) {}

  std::uint32_t productCode;
  std::optional<std::uint32_t> productVariant;

  friend bool operator==(const TallyMetadata&, const TallyMetadata&) = default;
};

}  // namespace mosaicore
