// The messaging pipeline of one placement for documents of 50, 300, 1,000 and 3,000 items, beside the
// floor of a bare parse into plain structs. "per message" is the time of one item.
//
//   BM_NlohmannParsePipelineDocument
//       the bytes read into a bare nlohmann::json value
//   BM_PlainStructsPipelineDocument
//       the same, then every item read into a plain struct with nlohmann's own accessors: the floor
//   BM_IPMPipelineFetchToDisplay
//       one load through the content fetcher on its real parts but the network: the answer handed over at
//       once, the cache lookup, the Cookie header, the parse, the selection with the displayers' vote and
//       the view counters in a cookie store, the cache record, the download counters and the display to a
//       host displayer that keeps its items in the displayable content store, with the hops to the main
//       queue that the pipeline makes

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "IPMContent/APIs/Content/IPMContentStoring.h"
#include "IPMContent/Implementation/Content/IPMContentDisplayer.h"
#include "IPMContent/Implementation/Content/IPMContentFetcher.h"
#include "IPMContent/Implementation/Content/IPMContentMetadataValidator.h"
#include "IPMContent/Implementation/Content/IPMDisplayableContentStorage.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/HTTPCookieStorage.h"

namespace {

using namespace ipmcontent;

class SilentLogger final : public IPMLogger {
 public:
  void log(IPMLogLevel, std::string_view, std::string_view, int, IPMLogMessage) override {}
};

// A document of `items` items with every key and a few counters each.
const std::string& document(int count) {
  static std::map<int, std::string> texts;
  std::string& text = texts[count];
  if (text.empty())
    text = [count] {
      nlohmann::json items = nlohmann::json::array();
      for (int i = 0; i < count; ++i) {
        const std::string id = std::to_string(i);
        items.push_back({
            {"ActionTracking", {"https://track.example.com/ipm/action?item=" + id}},
            {"Action",
             {{"ButtonCaption", "Open now"},
              {"FncName", "napi::app.windowManager.ShowMainWindow"},
              {"Params", {R"({"route":"dashboard/scan","source":"ipm"})"}}}},
            {"Category", i % 2 ? "Smart Scan" : "WebShield"},
            {"Counters",
             {{"Action", {{{"name", "ipm_action_" + id}, {"age", 2592000}, {"count", 1}}}},
              {"Close", nlohmann::json::array()},
              {"Download", {{{"name", "ipm_download_" + id}, {"age", 604800}}}},
              {"View", {{{"name", "ipm_view_" + id}, {"age", 604800}, {"count", 3}, {"suspension", 86400}}}}}},
            {"CloseTracking", {"https://track.example.com/ipm/close?item=" + id}},
            {"CustomColor", i % 3 ? "primary" : "premium"},
            {"Desc", "Run a quick scan to find threats, weak settings and performance issues on your computer. " + id},
            {"Icon", "icon_shield_" + id},
            {"Ignorable", i % 2 == 0},
            {"IllustrationURL", "https://cdn.example.com/ipm/illustrations/scan_" + id + ".png"},
            {"Priority", 100 + (i * 7) % count},
            {"Title", "Your computer is <span class=\"color-critical\">not protected</span> &amp; needs a scan"},
            {"ViewTracking", {"https://track.example.com/ipm/view?item=" + id}},
        });
      }
      return items.dump();
    }();
  return text;
}

class Clock final : public IPMContentTimeProviderProtocol {
 public:
  double currentTime() const override { return now; }
  double now = 1'700'000'000.0;
};

// The host's storage in memory, keeping values encoded as JSON as a host's storage would.
class Storage final : public IPMContentStoring {
 public:
  void setDouble(double value, const std::string& forKey) override { doubles_[forKey] = value; }
  std::optional<double> double_(const std::string& forKey) const override {
    auto found = doubles_.find(forKey);
    return found == doubles_.end() ? std::nullopt : std::optional<double>(found->second);
  }
  void setJSON(const nlohmann::json& value, const std::string& forKey) override { values_[forKey] = value; }
  nlohmann::json getJSON(const std::string& forKey) const override { return values_.at(forKey); }
  void remove(const std::string& forKey) override { values_.erase(forKey); }

 private:
  std::map<std::string, double> doubles_;
  std::map<std::string, nlohmann::json> values_;
};

class Answer final : public IPMContentHTTPFetching {
 public:
  std::shared_ptr<toolkit::Promise<foundation::Data, IPMErrors>> performFetch(
      const foundation::URL&, const std::map<std::string, std::string>&) override {
    return toolkit::Promise<foundation::Data, IPMErrors>::value(body);
  }
  explicit Answer(const std::string& text) : body(text.begin(), text.end()) {}
  foundation::Data body;
};

class Address final : public IPMContentURLBuilding {
 public:
  std::shared_ptr<toolkit::Promise<foundation::URL, IPMErrors>> url(IPMContentPlacement) override {
    return toolkit::Promise<foundation::URL, IPMErrors>::value(*foundation::URL::string("https://ipm.example.com/c"));
  }
};

struct Context final : IPMContentDisplayedContext {
  std::shared_ptr<IPMContentMetadataOperating> operator_;
};

// Accepts every item and keeps it with its operator in the displayable store.
class HostDisplayer final : public IPMContentMetadataDisplayer {
 public:
  std::shared_ptr<IPMDisplayableContentStoring> storage() const override { return storage_; }
  std::optional<bool> isValid(const IPMContentMetadataProtocol&) override { return true; }
  void willDisplay(IPMContentPlacement placement) override { storage_->impl(placement)->clear(); }
  bool display(const IPMContentMetadataProtocol& content,
               const std::shared_ptr<IPMContentMetadataOperating>& operator_) override {
    auto context = std::make_shared<Context>();
    context->operator_ = operator_;
    storage_->impl(content.placement())->insert(std::move(context), content);
    return true;
  }
  void didDisplay(IPMContentPlacement) override {}

  std::shared_ptr<IPMDisplayableContentStorage> storage_ = std::make_shared<IPMDisplayableContentStorage>();
};

class Displayers final : public IPMContentDisplayersRegistrator {
 public:
  std::vector<std::shared_ptr<IPMContentMetadataDisplayer>> displayers() const override { return {host}; }
  std::shared_ptr<HostDisplayer> host = std::make_shared<HostDisplayer>();
};

void setPerMessage(benchmark::State& state, const std::string& text) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["per message"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_NlohmannParsePipelineDocument(benchmark::State& state) {
  const std::string& text = document(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
  setPerMessage(state, text);
}
BENCHMARK(BM_NlohmannParsePipelineDocument)->Arg(50)->Arg(300)->Arg(1000)->Arg(3000);

struct PlainCounter {
  std::string name;
  double age = 0;
  int count = 0;
};
struct PlainItem {
  std::vector<std::string> actionTracking, closeTracking, viewTracking, params;
  std::string buttonCaption, fncName, category, customColor, desc, icon, illustrationURL, title;
  bool ignorable = false;
  int priority = 0;
  std::map<std::string, std::vector<PlainCounter>> counters;
};

void BM_PlainStructsPipelineDocument(benchmark::State& state) {
  const std::string& text = document(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    nlohmann::json document = nlohmann::json::parse(text);
    std::vector<PlainItem> items;
    items.reserve(document.size());
    for (const auto& j : document) {
      PlainItem& item = items.emplace_back();
      item.actionTracking = j.at("ActionTracking").get<std::vector<std::string>>();
      item.closeTracking = j.at("CloseTracking").get<std::vector<std::string>>();
      item.viewTracking = j.at("ViewTracking").get<std::vector<std::string>>();
      const auto& action = j.at("Action");
      item.buttonCaption = action.at("ButtonCaption").get<std::string>();
      item.fncName = action.at("FncName").get<std::string>();
      item.params = action.at("Params").get<std::vector<std::string>>();
      item.category = j.at("Category").get<std::string>();
      item.customColor = j.at("CustomColor").get<std::string>();
      item.desc = j.at("Desc").get<std::string>();
      item.icon = j.at("Icon").get<std::string>();
      item.illustrationURL = j.at("IllustrationURL").get<std::string>();
      item.title = j.at("Title").get<std::string>();
      item.ignorable = j.at("Ignorable").get<bool>();
      item.priority = j.at("Priority").get<int>();
      for (const auto& [event, list] : j.at("Counters").items()) {
        auto& counters = item.counters[event];
        for (const auto& counter : list) {
          counters.push_back(
              {counter.at("name").get<std::string>(), counter.at("age").get<double>(), counter.value("count", 0)});
        }
      }
    }
    benchmark::DoNotOptimize(items.data());
  }
  setPerMessage(state, text);
}
BENCHMARK(BM_PlainStructsPipelineDocument)->Arg(50)->Arg(300)->Arg(1000)->Arg(3000);

void BM_IPMPipelineFetchToDisplay(benchmark::State& state) {
  const std::string& text = document(static_cast<int>(state.range(0)));
  auto logger = std::make_shared<SilentLogger>();
  auto clock = std::make_shared<Clock>();
  auto cookies = foundation::HTTPCookieStorage::create(std::nullopt, [clock] { return foundation::Date{clock->now}; });
  auto storage = std::make_shared<Storage>();
  auto displayers = std::make_shared<Displayers>();
  auto display = std::make_shared<IPMContentDisplayer>(displayers, storage, logger);
  auto fetcher = IPMContentFetcher::create(
      storage, IPMContentPlacement::dashboard, std::make_shared<IPMContentMetadataValidator>(displayers), display,
      std::make_shared<Address>(), logger, clock, std::make_shared<Answer>(text), cookies);
  auto shown = displayers->host->storage_->impl(IPMContentPlacement::dashboard);
  int product = 0;
  for (auto _ : state) {
    // A load a day for another product each time: the cache record of the day before is read and
    // decoded but not used, and the counter cookies keep about a week of downloads.
    clock->now += 86400.0;
    bool done = false;
    fetcher->loadContent(++product)->finally([&](const toolkit::Result<foundation::Unit, IPMErrors>&) { done = true; });
    dispatch::MainLoop::runUntil([&] { return done; }, 60.0);
  }
  if (shown->data().empty()) state.SkipWithError("the pipeline displayed nothing");
  setPerMessage(state, text);
}
BENCHMARK(BM_IPMPipelineFetchToDisplay)->Arg(50)->Arg(300)->Arg(1000)->Arg(3000);

}  // namespace
