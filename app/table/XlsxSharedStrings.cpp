/*
 * Collects the text of string items from XML events and decodes the escapes in it.
 * SharedStringList finds each item and passes the events inside it to a StringItem, whose take()
 * gives the finished text and readies it for the next. Cells name a shared string by its position,
 * so every item must add exactly one entry, an empty one included. Reaching the cell limit stops
 * the parse, which readSharedStrings() then reports as TooLarge.
 */
#include "app/table/XlsxSharedStrings.h"

#include <utility>

#include "app/table/TableLimits.h"
#include "app/table/XlsxPart.h"
#include "app/table/XmlReader.h"

namespace idq::table {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Three bytes are enough, as four hex digits reach only 0xFFFF: 0x4E2D becomes E4 B8 AD. The
// caller keeps surrogates out.
void appendUtf8(std::string& out, unsigned point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

class SharedStringList : public XmlHandler {
 public:
  explicit SharedStringList(std::vector<std::string>& strings) : strings_(strings) {}

  void start(std::string_view name, const char**) override {
    if (name == "si") {
      inItem_ = true;
    } else if (inItem_) {
      item_.start(name);
    }
  }
  void end(std::string_view name) override {
    if (name == "si" && inItem_) {
      inItem_ = false;
      // Checked before adding, so the list holds at most kMaxCells strings.
      if (strings_.size() >= kMaxCells) {
        tooMany_ = true;
        return;
      }
      strings_.push_back(item_.take());
    } else if (inItem_) {
      item_.end(name);
    }
  }
  void text(std::string_view characters) override {
    if (inItem_) item_.text(characters);
  }
  [[nodiscard]] bool stopped() const override { return tooMany_; }

 private:
  std::vector<std::string>& strings_;
  StringItem item_;
  bool inItem_ = false;
  bool tooMany_ = false;
};

}  // namespace

void StringItem::start(std::string_view name) {
  if (name == "t") ++inText_;
  if (name == "rPh") ++inPhonetic_;
}

void StringItem::end(std::string_view name) {
  if (name == "t" && inText_ > 0) --inText_;
  if (name == "rPh" && inPhonetic_ > 0) --inPhonetic_;
}

void StringItem::text(std::string_view characters) {
  // Text outside a <t>, such as white space between elements, is dropped, as is a <t> inside a
  // phonetic run.
  if (inText_ > 0 && inPhonetic_ == 0) text_.append(characters);
}

std::string StringItem::take() {
  inText_ = 0;
  inPhonetic_ = 0;
  return decodeEscapes(std::exchange(text_, std::string()));
}

std::string decodeEscapes(std::string text) {
  // Most text has no escape and is returned without a copy being built.
  if (text.find("_x") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    // An escape is seven characters long, with the closing '_' at offset 6; the size is tested
    // before that character is read.
    if (text.compare(at, 2, "_x") == 0 && at + 7 <= text.size() && text[at + 6] == '_') {
      unsigned point = 0;
      bool hex = true;
      for (std::size_t digit = at + 2; digit < at + 6; ++digit) {
        const int value = hexValue(text[digit]);
        hex = hex && value >= 0;
        point = point * 16 + static_cast<unsigned>(value < 0 ? 0 : value);
      }
      // A surrogate half stands for no character on its own.
      if (hex && (point < 0xD800 || point > 0xDFFF)) {
        // Decoded text is not scanned again, so an escaped underscore protects what follows:
        // "_x005F_x000D_" gives "_x000D_". A zero is dropped.
        if (point != 0) appendUtf8(out, point);
        at += 7;
        continue;
      }
    }
    // Anything that is no valid escape is copied one character at a time, so an escape may still
    // begin at the next one.
    out += text[at++];
  }
  return out;
}

TableFault readSharedStrings(const XlsxPackage& package, const std::string& part,
                             std::vector<std::string>& strings) {
  strings.clear();
  SharedStringList list(strings);
  const TableFault fault = readXmlPart(package, part, list);
  // readXmlPart() gives None when the handler stops it, and this handler stops only for too many
  // strings.
  if (fault == TableFault::None && list.stopped()) return TableFault::TooLarge;
  return fault;
}

}  // namespace idq::table
