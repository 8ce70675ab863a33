#pragma once

#include <string>

#include "app/table/Table.h"
#include "app/table/XlsxPackage.h"
#include "app/table/XmlReader.h"

namespace idq::table {

// Parses one XML part of the package into `handler`, until its end or until the handler
// stops. None when it went through (or the handler stopped it), NotATable for a part that is
// missing, damaged or not well-formed XML, TooLarge for one past the part limit.
[[nodiscard]] TableFault readXmlPart(const XlsxPackage& package, const std::string& name,
                                     XmlHandler& handler);

}  // namespace idq::table
