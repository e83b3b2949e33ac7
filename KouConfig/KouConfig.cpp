#include "KouConfig/KouConfig.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "KouConfig/XorStream.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/JSON.h"

namespace kouconfig {

namespace {

std::vector<std::string_view> splitPath(std::string_view path) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t dot = path.find('.', start);
    std::size_t end = dot == std::string_view::npos ? path.size() : dot;
    if (end > start) pieces.push_back(path.substr(start, end - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return pieces;
}

// The array index a piece names: decimal digits with an optional sign. Negative or unparsable: none.
std::optional<std::size_t> arrayIndex(std::string_view piece) {
  if (!piece.empty() && (piece[0] == '+' || piece[0] == '-')) {
    bool negative = piece[0] == '-';
    piece.remove_prefix(1);
    if (piece.empty()) return std::nullopt;
    if (negative) {
      // "-0" is index 0; any other negative index finds nothing.
      for (char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
        if (c != '0') return std::nullopt;
      }
      return 0;
    }
  }
  if (piece.empty()) return std::nullopt;
  std::size_t value = 0;
  auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

std::optional<KouConfigData> loadLayer(const std::optional<std::string>& path, bool scrambled) {
  if (!path) return std::nullopt;
  // The system would open the file named by the text before the NUL: such a path names no file, and its
  // layer is empty like that of any file that cannot be read.
  if (foundation::containsNUL(*path)) return KouConfigData{};
  std::shared_ptr<foundation::InputStream> stream = foundation::InputStream::withFileAtPath(*path);
  if (scrambled) stream = std::make_shared<XorStream>(stream);
  return KouConfigData::fromStream(*stream);
}

}  // namespace

KouConfigData KouConfigData::fromStream(foundation::InputStream& stream) {
  KouConfigData layer;
  stream.open();
  if (stream.streamStatus() == foundation::StreamStatus::error) {
    stream.close();
    return layer;
  }
  std::optional<foundation::Data> bytes = foundation::readToEnd(stream);
  stream.close();
  if (!bytes) return layer;
  try {
    nlohmann::json document = foundation::parseJSON(foundation::charactersOf(*bytes));
    if (document.is_object()) layer.data = foundation::toAnyDictionary(document);
  } catch (const foundation::Error&) {
    // Not JSON: the layer stays empty and the lookup falls through to the next one.
  }
  return layer;
}

std::string KouConfigErrors::description() const {
  switch (code_) {
    case Code::invalidData:
      return "The configuration data is invalid";
    case Code::keyNotFound:
      return "The configuration key was not found";
  }
  return "Configuration error";
}

KouConfig::KouConfig(const std::optional<std::string>& configPath, const std::optional<std::string>& droverPath,
                     const std::string& defaultsPath, KouConfigOptions options)
    : configData_(loadLayer(configPath, false)),
      droverData_(loadLayer(droverPath, false)),
      defaultsData_(*loadLayer(defaultsPath, options.contains(KouConfigOptions::xoredDefaults))) {}

std::optional<std::any> valueAtKeyPath(const foundation::AnyDictionary& dictionary, const std::string& path) {
  std::vector<std::string_view> pieces = splitPath(path);
  if (pieces.empty()) return std::any(dictionary);
  // Walk by pointer: nothing is copied until the value is found.
  const std::any* current = nullptr;
  const foundation::AnyDictionary* object = &dictionary;
  const std::vector<std::any>* array = nullptr;
  for (std::string_view piece : pieces) {
    if (object) {
      auto found = object->find(std::string(piece));
      if (found == object->end()) return std::nullopt;
      current = &found->second;
    } else if (array) {
      auto index = arrayIndex(piece);
      if (!index || *index >= array->size()) return std::nullopt;
      current = &(*array)[*index];
    } else {
      return std::nullopt;
    }
    object = std::any_cast<foundation::AnyDictionary>(current);
    array = std::any_cast<std::vector<std::any>>(current);
  }
  return *current;
}

std::optional<std::any> KouConfig::load(const KouConfigSection& section, const std::string& key) const {
  auto lookUp = [&](const std::optional<KouConfigData>& layer,
                    const std::optional<std::string>& sectionName) -> std::optional<std::any> {
    if (!layer || !sectionName) return std::nullopt;
    return valueAtKeyPath(layer->data, *sectionName + "." + key);
  };
  if (auto value = lookUp(configData_, section.configSectionName)) return value;
  if (auto value = lookUp(droverData_, section.droverSectionName)) return value;
  return lookUp(defaultsData_, section.defaultsSectionName);
}

}  // namespace kouconfig
