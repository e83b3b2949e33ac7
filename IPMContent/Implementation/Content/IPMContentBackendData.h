#pragma once

// The message server's content document as it is sent: a JSON array of item objects. Keys are exact and
// case-sensitive, unknown keys are ignored, and the order of keys is free. Decoding is strict (wrong JSON
// kinds, non-integral or out-of-range integers fail with `foundation::JSONError`); null counts as absent
// only for the optional keys.
//
//   [{"Category": "Smart Scan", "Priority": 10, "Title": "Scan <span class=\"color-critical\">now</span>",
//     "Desc": "...", "CustomColor": "primary", "Ignorable": false,
//     "Action": {"ButtonCaption": "Scan", "FncName": "napi::app.windowManager.ShowMainWindow",
//                "Params": ["{\"route\":\"scan\"}"]},
//     "Counters": {"Action": [], "Close": [], "Download": [], "View": [{"name": "seen", "age": 86400, "count": 3}]},
//     "ViewTracking": ["https://..."], "ActionTracking": [], "CloseTracking": []}]

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSON.h"

namespace ipmcontent {

// One counter object: "name", "age" (seconds, any number), "count" (-128...127, optional) and
// "suspension" (seconds, optional).
struct IPMContentBackendCounter {
  std::string name;
  double age = 0;
  std::optional<std::int8_t> count;
  std::optional<double> suspension;
};

// The counters object: one required array of counters per event type.
struct IPMContentBackendCounters {
  std::vector<IPMContentBackendCounter> action;    // "Action"
  std::vector<IPMContentBackendCounter> close;     // "Close"
  std::vector<IPMContentBackendCounter> download;  // "Download"
  std::vector<IPMContentBackendCounter> view;      // "View"
};

// The action object: "ButtonCaption", "FncName" and "Params" (texts of JSON objects or arrays).
struct IPMContentBackendAction {
  std::string buttonCaption;
  std::string fncName;
  std::vector<std::string> params;
};

// One item object.
struct IPMContentBackendData {
  std::vector<std::string> actionTracking;     // "ActionTracking"
  IPMContentBackendAction action;              // "Action"
  std::string category;                        // "Category"
  IPMContentBackendCounters counters;          // "Counters"
  std::vector<std::string> closeTracking;      // "CloseTracking"
  std::string customColor;                     // "CustomColor"
  std::string desc;                            // "Desc"
  std::optional<std::string> icon;             // "Icon"
  std::optional<bool> ignorable;               // "Ignorable"
  std::optional<std::string> illustration;     // "Illustration"
  std::optional<std::string> illustrationURL;  // "IllustrationURL"
  std::int32_t priority = 0;                   // "Priority"
  std::string title;                           // "Title", in title markup
  std::vector<std::string> viewTracking;       // "ViewTracking"
};

// Decoders of one object each; they take the texts out of `j`, which is left in an unspecified state.
IPMContentBackendCounter decodeBackendCounter(nlohmann::json& j);
IPMContentBackendCounters decodeBackendCounters(nlohmann::json& j);
IPMContentBackendAction decodeBackendAction(nlohmann::json& j);
IPMContentBackendData decodeBackendData(nlohmann::json& j);

// One element that is decoded as a `T` when it can be: a failure leaves `content` empty instead of
// failing the array around it.
template <class T>
struct IPMContentFailableDecodable {
  std::optional<T> content;
};

// `decode(j)` as a failable element.
template <class T, class Decode>
IPMContentFailableDecodable<T> decodeFailable(nlohmann::json& j, Decode&& decode) {
  IPMContentFailableDecodable<T> element;
  try {
    element.content = decode(j);
  } catch (const foundation::JSONError&) {
    element.content.reset();
  }
  return element;
}

// The elements of a content document, in order, each decoded or left empty. Throws
// `foundation::JSONError` when `body` is not JSON or its top level is not an array. A number beyond the
// range of a double does not spoil the document: it fails only the element whose decoder reads it.
std::vector<IPMContentFailableDecodable<IPMContentBackendData>> decodeContentDocument(std::string_view body);

}  // namespace ipmcontent
