/*
 * Checks the 1-based index first, since 0 would wrap to a huge offset.
 */
#include "text/TextArray.h"

#include "text/Fatal.h"

namespace idq {

const Text& TextArray::at(int index) const {
  if (index < 1 || index > count()) fatalError(kTextArrayIndexOutOfRange);
  return items_[static_cast<std::size_t>(index - 1)];
}

}  // namespace idq
