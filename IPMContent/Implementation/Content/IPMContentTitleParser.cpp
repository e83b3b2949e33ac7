#include "IPMContent/Implementation/Content/IPMContentTitleParser.h"

#include <climits>
#include <cstring>
#include <memory>
#include <optional>

#include <expat.h>

#include "IPMContent/APIs/Content/IPMErrors.h"

namespace ipmcontent {

namespace {

std::optional<IPMContentHighlight> highlightOfClass(std::string_view piece) {
  if (piece == "color-ok") return IPMContentHighlight::ok;
  if (piece == "color-attention") return IPMContentHighlight::attention;
  if (piece == "color-critical") return IPMContentHighlight::critical;
  if (piece == "color-premium") return IPMContentHighlight::premium;
  return std::nullopt;
}

// The last colour named among the blank-separated pieces of a "class" value.
std::optional<IPMContentHighlight> highlightOfClassList(std::string_view classes) {
  std::optional<IPMContentHighlight> result;
  std::size_t start = 0;
  while (start <= classes.size()) {
    std::size_t end = classes.find(' ', start);
    if (end == std::string_view::npos) end = classes.size();
    if (end > start) {
      if (auto highlight = highlightOfClass(classes.substr(start, end - start))) result = highlight;
    }
    start = end + 1;
  }
  return result;
}

// Collects the text and the highlight while expat reads one title. Lives for one parse, on its thread.
class IPMContentTitleXMLDelegate {
 public:
  explicit IPMContentTitleXMLDelegate(IPMLogger& logger) : logger(logger) {}

  IPMLogger& logger;
  std::string currentText;
  IPMContentHighlight highlight = IPMContentHighlight::ok;
  bool addedSpanEntryMarker = false;
  // Text inside CDATA sections is not part of the title.
  bool inCDATA = false;

  void didStartElement(const XML_Char* name, const XML_Char** attributes) {
    if (std::strcmp(name, "span") != 0 || attributes == nullptr || attributes[0] == nullptr) return;
    const XML_Char* classes = nullptr;
    for (std::size_t i = 0; attributes[i] != nullptr; i += 2) {
      if (std::strcmp(attributes[i], "class") == 0) classes = attributes[i + 1];
    }
    if (classes == nullptr) return;
    if (auto recognised = highlightOfClassList(classes)) {
      currentText += "[h]";
      addedSpanEntryMarker = true;
      highlight = *recognised;
    }
  }

  void didEndElement(const XML_Char* name) {
    if (std::strcmp(name, "span") != 0 || !addedSpanEntryMarker) return;
    currentText += "[/h]";
    addedSpanEntryMarker = false;
  }

  void foundCharacters(const XML_Char* text, int length) {
    if (!inCDATA) currentText.append(text, static_cast<std::size_t>(length));
  }

  void parseErrorOccurred(std::string description) {
    logger.debug([description = std::move(description)] { return "HTML tags parsing failed " + description; },
                 "parseErrorOccurred");
  }
};

struct ParserFree {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

}  // namespace

std::pair<std::string, IPMContentHighlight> IPMContentTitleParser::parseTitleMarkup(std::string_view title,
                                                                                    std::string_view tag,
                                                                                    IPMLogger& logger) const {
  std::string document;
  document.reserve(title.size() + 2 * tag.size() + 5);
  document.append("<").append(tag).append(">").append(title).append("</").append(tag).append(">");

  IPMContentTitleXMLDelegate delegate(logger);
  if (document.size() > static_cast<std::size_t>(INT_MAX)) {
    delegate.parseErrorOccurred("the title is too long");
    throw IPMErrors::invalidData();
  }
  // No namespace processing, and no handler for external entities, so none is ever read. The title sits
  // inside the wrapper element, where a document type declaration is not well-formed: no entity can be
  // declared, only the built-in ones and character references resolve, and any other reference fails.
  std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate("UTF-8"));
  if (!parser) throw std::bad_alloc();
  XML_Parser raw = parser.get();
  XML_SetParamEntityParsing(raw, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetUserData(raw, &delegate);
  XML_SetElementHandler(
      raw,
      [](void* user, const XML_Char* name, const XML_Char** attributes) {
        static_cast<IPMContentTitleXMLDelegate*>(user)->didStartElement(name, attributes);
      },
      [](void* user, const XML_Char* name) { static_cast<IPMContentTitleXMLDelegate*>(user)->didEndElement(name); });
  XML_SetCharacterDataHandler(raw, [](void* user, const XML_Char* text, int length) {
    static_cast<IPMContentTitleXMLDelegate*>(user)->foundCharacters(text, length);
  });
  XML_SetCdataSectionHandler(
      raw, [](void* user) { static_cast<IPMContentTitleXMLDelegate*>(user)->inCDATA = true; },
      [](void* user) { static_cast<IPMContentTitleXMLDelegate*>(user)->inCDATA = false; });

  if (XML_Parse(raw, document.data(), static_cast<int>(document.size()), XML_TRUE) != XML_STATUS_OK) {
    XML_Error code = XML_GetErrorCode(raw);
    std::string description = XML_ErrorString(code);
    description += " at line " + std::to_string(XML_GetCurrentLineNumber(raw)) + ", column " +
                   std::to_string(XML_GetCurrentColumnNumber(raw));
    delegate.parseErrorOccurred(std::move(description));
    throw IPMErrors::invalidData();
  }
  return {std::move(delegate.currentText), delegate.highlight};
}

}  // namespace ipmcontent
