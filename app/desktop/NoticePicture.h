#pragma once

#include <cstddef>

class QImage;

namespace idq {

// The picture at the top of the notice window: a PNG compiled into the program.
class NoticePicture {
 public:
  // The built-in picture decoded; a null image when it cannot be decoded.
  [[nodiscard]] static QImage builtIn();
  // PNG bytes decoded to a 24-bit RGB image; a null image on any fault.
  [[nodiscard]] static QImage decode(const unsigned char* data, std::size_t size);
};

}  // namespace idq
