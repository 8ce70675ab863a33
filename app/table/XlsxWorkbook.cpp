/*
 * Finds where a workbook's sheets, shared strings and styles are stored in its package. The
 * workbook part gives the sheets' names and relationship ids in order, and the relationships part
 * maps such ids to types and targets. The two are joined by id after both are parsed, and each
 * target is resolved to a part name. When no relationships were gathered, conventional names are
 * used instead.
 */
#include "app/table/XlsxWorkbook.h"

#include <map>
#include <string_view>

#include "app/table/XlsxPart.h"
#include "app/table/XmlReader.h"

namespace idq::table {
namespace {

constexpr char kRelationshipsPart[] = "xl/_rels/workbook.xml.rels";
constexpr std::size_t kMaxSheets = 65'536;

std::string attributeText(const char** attributes, std::string_view name) {
  const char* value = xmlAttribute(attributes, name);
  return value != nullptr ? std::string(value) : std::string();
}

// Both lists grow together, so one index names the same sheet in each; a missing attribute adds an
// empty string to keep them in step. Sheets past the limit are left out without a fault.
class SheetList : public XmlHandler {
 public:
  void start(std::string_view name, const char** attributes) override {
    if (name != "sheet" || names.size() >= kMaxSheets) return;
    names.push_back(attributeText(attributes, "name"));
    relationIds.push_back(attributeText(attributes, "id"));
  }
  void end(std::string_view) override {}
  void text(std::string_view) override {}

  std::vector<std::string> names;
  std::vector<std::string> relationIds;
};

struct Relationship {
  std::string type;
  std::string target;
};

class RelationshipList : public XmlHandler {
 public:
  void start(std::string_view name, const char** attributes) override {
    if (name != "Relationship" || byId.size() >= kMaxSheets * 2) return;
    // An external target lies outside the package, so it must not be resolved as a part name.
    if (attributeText(attributes, "TargetMode") == "External") return;
    byId[attributeText(attributes, "Id")] = {attributeText(attributes, "Type"),
                                             attributeText(attributes, "Target")};
  }
  void end(std::string_view) override {}
  void text(std::string_view) override {}

  std::map<std::string, Relationship> byId;
};

// Compares only the last segment of the type, since what comes before it differs between the
// standard's transitional and strict forms. The slash is required, so a longer word that merely
// ends in the name does not match.
bool hasTypeName(const std::string& type, std::string_view name) {
  return type.size() > name.size() && type.ends_with(name) &&
         type[type.size() - name.size() - 1] == '/';
}

}  // namespace

// Builds the name from a stack of segments: "worksheets/sheet1.xml" becomes
// "xl/worksheets/sheet1.xml", and "../xl/styles.xml" drops the leading "xl" and becomes
// "xl/styles.xml".
std::string resolvePartName(const std::string& target) {
  std::vector<std::string> segments;
  std::string_view rest(target);
  if (rest.starts_with('/')) {
    rest.remove_prefix(1);
  } else {
    segments.emplace_back("xl");
  }
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (segment == "..") {
      // A ".." at the root is ignored, so the name cannot climb out of the package.
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.emplace_back(segment);
    }
  }
  std::string name;
  for (const std::string& segment : segments) name += (name.empty() ? "" : "/") + segment;
  return name;
}

TableFault readXlsxWorkbook(const XlsxPackage& package, XlsxWorkbook& workbook) {
  workbook = {};
  SheetList sheets;
  if (const TableFault fault = readXmlPart(package, kWorkbookPart, sheets);
      fault != TableFault::None)
    return fault;
  RelationshipList relationships;
  if (package.has(kRelationshipsPart)) {
    if (const TableFault fault = readXmlPart(package, kRelationshipsPart, relationships);
        fault != TableFault::None)
      return fault;
  }

  // The map is walked in the order of its ids, so if two relationships share a type, the one whose
  // id sorts last is kept.
  for (const auto& [id, relationship] : relationships.byId) {
    if (hasTypeName(relationship.type, "sharedStrings"))
      workbook.sharedStrings = resolvePartName(relationship.target);
    if (hasTypeName(relationship.type, "styles"))
      workbook.styles = resolvePartName(relationship.target);
  }
  // Without relationships, the names every producer uses.
  if (relationships.byId.empty()) {
    workbook.sharedStrings = "xl/sharedStrings.xml";
    workbook.styles = "xl/styles.xml";
  }
  workbook.sheetNames = std::move(sheets.names);
  // Every sheet adds exactly one entry, an empty one if need be, so that sheetParts stays parallel
  // to sheetNames.
  for (std::size_t index = 0; index < sheets.relationIds.size(); ++index) {
    const auto found = relationships.byId.find(sheets.relationIds[index]);
    if (found != relationships.byId.end()) {
      // A sheet of another type, such as a chart sheet, keeps its place but gets no part name.
      workbook.sheetParts.push_back(hasTypeName(found->second.type, "worksheet")
                                        ? resolvePartName(found->second.target)
                                        : std::string());
    } else if (relationships.byId.empty()) {
      // Numbered by position from 1: the third sheet is taken to be "xl/worksheets/sheet3.xml".
      workbook.sheetParts.push_back("xl/worksheets/sheet" + std::to_string(index + 1) + ".xml");
    } else {
      workbook.sheetParts.emplace_back();
    }
  }
  return TableFault::None;
}

}  // namespace idq::table
