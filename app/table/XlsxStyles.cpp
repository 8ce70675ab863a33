/*
 * Turns a workbook's style part into one number-format code for each cell style. A handler gathers
 * two lists in a single pass over the XML: the custom codes by id, and the format id of each cell
 * style in document order. Once the parse has succeeded, each id is resolved to its custom code,
 * or else to a built-in one. A style's place in the result is its index, so entries are blanked
 * rather than dropped.
 */
#include "app/table/XlsxStyles.h"

#include <charconv>
#include <map>
#include <string_view>
#include <system_error>

#include "app/table/XlsxPart.h"
#include "app/table/XmlReader.h"

namespace idq::table {
namespace {

// The style list has at most 64,000 entries in any office suite.
constexpr std::size_t kMaxStyles = 1 << 20;

// Gives 0 when the attribute is missing or is not wholly a number that fits an int, so "12x" gives
// 0 and not 12. The built-in table has no code for 0.
int numberAttribute(const char** attributes, std::string_view name) {
  const char* value = xmlAttribute(attributes, name);
  if (value == nullptr) return 0;
  const std::string_view text(value);
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size() ? number : 0;
}

// Letter case is ignored for ASCII only, and the whole code must match: "GENERAL" does,
// "General;-General" does not.
bool isGeneral(std::string_view code) {
  if (code.size() != 7) return false;
  constexpr std::string_view kGeneral = "general";
  for (std::size_t at = 0; at < code.size(); ++at) {
    const char c = code[at];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kGeneral[at]) return false;
  }
  return true;
}

// The two flags tell which list the parser is inside. They matter because xf also stands in
// cellStyleXfs, and counting those would shift the index of every cell style; numFmt may likewise
// stand in differential formats.
class StyleSheet : public XmlHandler {
 public:
  void start(std::string_view name, const char** attributes) override {
    if (name == "numFmts") inNumberFormats_ = true;
    if (name == "cellXfs") inCellStyles_ = true;
    if (name == "numFmt" && inNumberFormats_) {
      const char* code = xmlAttribute(attributes, "formatCode");
      // When an id is defined twice, the later code replaces the earlier.
      if (code != nullptr) codes[numberAttribute(attributes, "numFmtId")] = code;
    }
    if (name == "xf" && inCellStyles_ && formatIds.size() < kMaxStyles)
      formatIds.push_back(numberAttribute(attributes, "numFmtId"));
  }
  void end(std::string_view name) override {
    if (name == "numFmts") inNumberFormats_ = false;
    if (name == "cellXfs") inCellStyles_ = false;
  }
  void text(std::string_view) override {}

  std::map<int, std::string> codes;
  std::vector<int> formatIds;

 private:
  bool inNumberFormats_ = false;
  bool inCellStyles_ = false;
};

}  // namespace

std::string builtinNumberFormat(int id) {
  // The code of 13 is written in pieces because two question marks and a slash together form a
  // trigraph, which some compilers turn into a backslash.
  static const std::map<int, std::string_view> kBuiltins = {
      {1, "0"},
      {2, "0.00"},
      {3, "#,##0"},
      {4, "#,##0.00"},
      {9, "0%"},
      {10, "0.00%"},
      {11, "0.00E+00"},
      {12, "# ?/?"},
      {13,
       "# ?"
       "?/?"
       "?"},
      {14, "yyyy-mm-dd"},
      {15, "d-mmm-yy"},
      {16, "d-mmm"},
      {17, "mmm-yy"},
      {18, "h:mm AM/PM"},
      {19, "h:mm:ss AM/PM"},
      {20, "h:mm"},
      {21, "h:mm:ss"},
      {22, "yyyy-mm-dd h:mm"},
      {27, "yyyy\"年\"m\"月\""},
      {28, "m\"月\"d\"日\""},
      {29, "m\"月\"d\"日\""},
      {30, "m-d-yy"},
      {31, "yyyy\"年\"m\"月\"d\"日\""},
      {32, "h\"时\"mm\"分\""},
      {33, "h\"时\"mm\"分\"ss\"秒\""},
      {34, "上午/下午h\"时\"mm\"分\""},
      {35, "上午/下午h\"时\"mm\"分\"ss\"秒\""},
      {36, "yyyy\"年\"m\"月\""},
      {37, "#,##0 ;(#,##0)"},
      {38, "#,##0 ;[Red](#,##0)"},
      {39, "#,##0.00;(#,##0.00)"},
      {40, "#,##0.00;[Red](#,##0.00)"},
      {45, "mm:ss"},
      {46, "[h]:mm:ss"},
      {47, "mmss.0"},
      {48, "##0.0E+0"},
      {49, "@"},
      {50, "yyyy\"年\"m\"月\""},
      {51, "m\"月\"d\"日\""},
      {52, "yyyy\"年\"m\"月\""},
      {53, "m\"月\"d\"日\""},
      {54, "m\"月\"d\"日\""},
      {55, "上午/下午h\"时\"mm\"分\""},
      {56, "上午/下午h\"时\"mm\"分\"ss\"秒\""},
      {57, "yyyy\"年\"m\"月\""},
      {58, "m\"月\"d\"日\""},
  };
  const auto found = kBuiltins.find(id);
  return found != kBuiltins.end() ? std::string(found->second) : std::string();
}

TableFault readCellFormats(const XlsxPackage& package, const std::string& part,
                           std::vector<std::string>& formats) {
  formats.clear();
  StyleSheet styles;
  if (const TableFault fault = readXmlPart(package, part, styles); fault != TableFault::None)
    return fault;
  formats.reserve(styles.formatIds.size());
  // Resolving waits until here so that the order of the two lists in the part does not matter. A
  // custom code wins over the built-in one of the same id. With styles of ids 0, 14 and 164, and
  // 164 defined as "0.000", the result is "", "yyyy-mm-dd", "0.000".
  for (const int id : styles.formatIds) {
    const auto custom = styles.codes.find(id);
    std::string code = custom != styles.codes.end() ? custom->second : builtinNumberFormat(id);
    formats.push_back(isGeneral(code) ? std::string() : std::move(code));
  }
  return TableFault::None;
}

}  // namespace idq::table
