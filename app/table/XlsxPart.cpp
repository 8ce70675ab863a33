/*
 * Feeds a part to the parser piece by piece as it is inflated; a fault in reading comes first,
 * then a stop by the handler, then malformed XML.
 */
#include "app/table/XlsxPart.h"

namespace idq::table {

TableFault readXmlPart(const XlsxPackage& package, const std::string& name, XmlHandler& handler) {
  XmlReader reader(handler);
  bool wellFormed = true;
  const TableFault fault = package.read(name, [&](std::string_view piece) {
    wellFormed = reader.feed(piece.data(), piece.size(), false);
    return wellFormed && !handler.stopped();
  });
  if (fault != TableFault::None) return fault;
  if (handler.stopped()) return TableFault::None;
  // A parse error ends the read with None too, so wellFormed is asked here; the last, empty feed
  // catches XML that breaks off early.
  if (!wellFormed || !reader.feed(nullptr, 0, true)) return TableFault::NotATable;
  return TableFault::None;
}

}  // namespace idq::table
