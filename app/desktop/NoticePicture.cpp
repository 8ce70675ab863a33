#include "app/desktop/NoticePicture.h"

#include <png.h>

#include <QImage>

namespace idq {

namespace detail {
// Generated at build time from NoticePicture.png.
extern const unsigned char kNoticePicturePng[];
extern const std::size_t kNoticePicturePngSize;
}  // namespace detail

namespace {

// Owns one libpng simplified-API reader; png_image_free is safe on a failed or finished read.
class PngReader {
 public:
  PngReader() {
    image_.version = PNG_IMAGE_VERSION;
    image_.opaque = nullptr;
  }
  ~PngReader() { png_image_free(&image_); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  png_image& image() { return image_; }

 private:
  png_image image_{};
};

// Far above the one picture we ship; keeps a corrupt header from asking for gigabytes.
constexpr png_uint_32 kMaxSide = 4096;

}  // namespace

QImage NoticePicture::builtIn() {
  return decode(detail::kNoticePicturePng, detail::kNoticePicturePngSize);
}

QImage NoticePicture::decode(const unsigned char* data, std::size_t size) {
  if (data == nullptr || size == 0) return {};
  PngReader reader;
  png_image& image = reader.image();
  if (png_image_begin_read_from_memory(&image, data, size) == 0) return {};
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    return {};
  }
  image.format = PNG_FORMAT_RGB;
  QImage picture(static_cast<int>(image.width), static_cast<int>(image.height),
                 QImage::Format_RGB888);
  if (picture.isNull()) return {};
  if (png_image_finish_read(&image, nullptr, picture.bits(),
                            static_cast<png_int_32>(picture.bytesPerLine()), nullptr) == 0) {
    return {};
  }
  return picture;
}

}  // namespace idq
