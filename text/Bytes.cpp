/*
 * Caps the buffer at kMaxLength on construction and append, which is what lets length() cast the
 * size to int.
 */
#include "text/Bytes.h"

#include <algorithm>

namespace idq {

Bytes::Bytes(std::string_view data) : data_(data.substr(0, std::min(data.size(), kMaxLength))) {}

Bytes::Bytes(std::string&& data) : data_(std::move(data)) {
  if (data_.size() > kMaxLength) data_.resize(kMaxLength);
}

std::size_t Bytes::append(const char* data, std::size_t count) {
  // The subtraction cannot wrap, because the size never exceeds kMaxLength.
  const std::size_t taken = std::min(count, kMaxLength - data_.size());
  data_.append(data, taken);
  return taken;
}

void Bytes::reserve(std::size_t count) { data_.reserve(std::min(count, kMaxLength)); }

}  // namespace idq
