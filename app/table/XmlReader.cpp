#include "app/table/XmlReader.h"

#include <expat.h>

#include <climits>

namespace idq::table {

// Names are taken as written, without namespace processing, which costs the parser a
// copy of every name; the parts of a workbook need only the local names. A namespace
// declaration is no attribute of the element, and has no name here.
std::string_view xmlLocalName(const char* name) {
  const std::string_view written(name);
  if (written.starts_with("xmlns") && (written.size() == 5 || written[5] == ':')) return {};
  const std::size_t colon = written.rfind(':');
  return colon == std::string_view::npos ? written : written.substr(colon + 1);
}

struct XmlReader::Parser {
  XML_Parser expat = nullptr;
  XmlHandler* handler = nullptr;
  bool failed = false;

  static void onStart(void* data, const char* name, const char** attributes) {
    auto* self = static_cast<Parser*>(data);
    self->handler->start(xmlLocalName(name), attributes);
  }
  static void onEnd(void* data, const char* name) {
    static_cast<Parser*>(data)->handler->end(xmlLocalName(name));
  }
  static void onText(void* data, const char* characters, int length) {
    static_cast<Parser*>(data)->handler->text(
        std::string_view(characters, static_cast<std::size_t>(length)));
  }
  // No part of a spreadsheet package has a document type, and entities need one.
  static void onDoctype(void* data, const char*, const char*, const char*, int) {
    auto* self = static_cast<Parser*>(data);
    self->failed = true;
    XML_StopParser(self->expat, XML_FALSE);
  }
};

const char* xmlAttribute(const char** attributes, std::string_view name) {
  for (; attributes != nullptr && *attributes != nullptr; attributes += 2) {
    if (xmlLocalName(attributes[0]) == name) return attributes[1];
  }
  return nullptr;
}

XmlReader::XmlReader(XmlHandler& handler) : parser_(std::make_unique<Parser>()) {
  parser_->handler = &handler;
  parser_->expat = XML_ParserCreate(nullptr);
  if (parser_->expat == nullptr) {
    parser_->failed = true;
    return;
  }
  XML_SetUserData(parser_->expat, parser_.get());
  XML_SetElementHandler(parser_->expat, &Parser::onStart, &Parser::onEnd);
  XML_SetCharacterDataHandler(parser_->expat, &Parser::onText);
  XML_SetStartDoctypeDeclHandler(parser_->expat, &Parser::onDoctype);
  XML_SetParamEntityParsing(parser_->expat, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlReader::~XmlReader() {
  if (parser_->expat != nullptr) XML_ParserFree(parser_->expat);
}

bool XmlReader::feed(const char* data, std::size_t length, bool last) {
  while (!parser_->failed) {
    const int piece = static_cast<int>(length > INT_MAX ? INT_MAX : length);
    const bool final = last && static_cast<std::size_t>(piece) == length;
    if (XML_Parse(parser_->expat, data, piece, final ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
      parser_->failed = true;
      break;
    }
    data += piece;
    length -= static_cast<std::size_t>(piece);
    if (length == 0) return true;
  }
  return false;
}

}  // namespace idq::table
