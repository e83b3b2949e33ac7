// The content parser beside its floors, on one document of 50 items of the size the message server sends.
//
//   BM_NlohmannParseContentDocument / BM_IPMContentJSONStage
//       the bytes read into a bare nlohmann::json value, against our JSON stage: the strict reading of the
//       same bytes and the strict decoding of every item (kinds, integer ranges, optional keys)
//   BM_FoundationParseJSONContentDocument
//       the strict reader alone (foundation::parseJSON), to show which part of the JSON stage is reading
//       and which is decoding
//   BM_IPMContentParseDocument
//       the whole parse: the JSON stage, then titles, addresses, counters and a new identifier per item
//   BM_ExpatBareTitles / BM_IPMContentTitleMarkup
//       the 50 titles, each wrapped and read by a bare expat parser that only collects character data,
//       against our title markup stage (spans, highlights, markers, CDATA and error handling)

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <expat.h>
#include <nlohmann/json.hpp>

#include "IPMContent/Implementation/Content/IPMContentBackendData.h"
#include "IPMContent/Implementation/Content/IPMContentParser.h"
#include "IPMContent/Implementation/Content/IPMContentTitleParser.h"
#include "Platform/Foundation/JSON.h"

namespace {

using namespace ipmcontent;

constexpr int kItems = 50;

class SilentLogger final : public IPMLogger {
 public:
  void log(IPMLogLevel, std::string_view, std::string_view, int, IPMLogMessage) override {}
};

std::string title(int i) {
  switch (i % 3) {
    case 0:
      return "Your computer is <span class=\"color-critical\">not protected</span> &amp; needs a scan";
    case 1:
      return "Get <span class=\"promo color-premium\">Premium</span> with 30% off today";
    default:
      return "<span class=\"color-ok\">All good</span>: " + std::to_string(i) + " threats blocked this week";
  }
}

// A document of `kItems` items with every key, a few counters each and realistic texts.
const std::string& document() {
  static const std::string text = [] {
    static const char* categories[] = {"Smart Scan", "Tollgate", "WebShield", "General", "JunkCleaner"};
    nlohmann::json items = nlohmann::json::array();
    for (int i = 0; i < kItems; ++i) {
      std::string id = std::to_string(i);
      nlohmann::json counter = {{"name", "ipm_view_" + id}, {"age", 604800}, {"count", 3}, {"suspension", 86400}};
      items.push_back({
          {"ActionTracking", {"https://track.example.com/ipm/action?campaign=spring&item=" + id}},
          {"Action",
           {{"ButtonCaption", "Open now"},
            {"FncName",
             i % 2 ? "napi::app.windowManager.ShowMainWindow" : "ko_command::show_app_store_window:135:" + id},
            {"Params", i % 2 ? nlohmann::json::array({R"({"route":"dashboard/scan","source":"ipm"})"})
                             : nlohmann::json::array()}}},
          {"Category", categories[i % 5]},
          {"Counters",
           {{"Action", {{{"name", "ipm_action_" + id}, {"age", 2592000}, {"count", 1}}}},
            {"Close", {{{"name", "ipm_close_" + id}, {"age", 2592000}, {"suspension", 172800}}}},
            {"Download", nlohmann::json::array()},
            {"View", {counter}}}},
          {"CloseTracking", {"https://track.example.com/ipm/close?campaign=spring&item=" + id}},
          {"CustomColor", i % 3 ? "primary" : "premium"},
          {"Desc", "Run a quick scan to find threats, weak settings and performance issues on your computer. " + id},
          {"Icon", "icon_shield_" + id},
          {"Ignorable", i % 2 == 0},
          {"Illustration", "illustration_scan"},
          {"IllustrationURL", "https://cdn.example.com/ipm/illustrations/scan_" + id + ".png"},
          {"Priority", 100 + i},
          {"Title", title(i)},
          {"ViewTracking", {"https://track.example.com/ipm/view?campaign=spring&item=" + id}},
      });
    }
    return items.dump();
  }();
  return text;
}

void BM_NlohmannParseContentDocument(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    nlohmann::json value = nlohmann::json::parse(text.begin(), text.end());
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannParseContentDocument);

void BM_FoundationParseJSONContentDocument(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    nlohmann::json value = foundation::parseJSON(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FoundationParseJSONContentDocument);

void BM_IPMContentJSONStage(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto elements = decodeContentDocument(text);
    benchmark::DoNotOptimize(elements);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_IPMContentJSONStage);

void BM_IPMContentParseDocument(benchmark::State& state) {
  const std::string& text = document();
  const foundation::Data data(text.begin(), text.end());
  IPMContentParser parser(std::make_shared<SilentLogger>());
  for (auto _ : state) {
    auto items = parser.parse(data, IPMContentPlacement::dashboard);
    if (items.size() != kItems) state.SkipWithError("items were dropped");
    benchmark::DoNotOptimize(items);
  }
}
BENCHMARK(BM_IPMContentParseDocument);

void BM_ExpatBareTitles(benchmark::State& state) {
  std::vector<std::string> titles;
  for (int i = 0; i < kItems; ++i) titles.push_back(title(i));
  for (auto _ : state) {
    for (const auto& markup : titles) {
      std::string wrapped = "<ipmTitle>" + markup + "</ipmTitle>";
      std::string text;
      XML_Parser parser = XML_ParserCreate("UTF-8");
      XML_SetUserData(parser, &text);
      XML_SetCharacterDataHandler(parser, [](void* user, const XML_Char* s, int length) {
        static_cast<std::string*>(user)->append(s, static_cast<std::size_t>(length));
      });
      if (XML_Parse(parser, wrapped.data(), static_cast<int>(wrapped.size()), XML_TRUE) != XML_STATUS_OK) {
        state.SkipWithError("expat failed");
      }
      XML_ParserFree(parser);
      benchmark::DoNotOptimize(text);
    }
  }
}
BENCHMARK(BM_ExpatBareTitles);

void BM_IPMContentTitleMarkup(benchmark::State& state) {
  std::vector<std::string> titles;
  for (int i = 0; i < kItems; ++i) titles.push_back(title(i));
  SilentLogger logger;
  for (auto _ : state) {
    for (const auto& markup : titles) {
      auto result = IPMContentTitleParser().parseTitleMarkup(markup, "ipmTitle", logger);
      benchmark::DoNotOptimize(result);
    }
  }
}
BENCHMARK(BM_IPMContentTitleMarkup);

}  // namespace
