#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace idq {

// An owned byte buffer of any byte values, NUL included, with a signed 32-bit length.
// The absent and the empty buffer are the same value here.
class Bytes {
 public:
  static constexpr std::size_t kMaxLength = INT32_MAX;

  Bytes() = default;
  // The bytes of a C string, without its terminator.
  explicit Bytes(const char* data) : Bytes(std::string_view(data ? data : "")) {}
  explicit Bytes(std::string_view data);
  explicit Bytes(std::string&& data);

  [[nodiscard]] const char* data() const { return data_.data(); }
  [[nodiscard]] char* writableData() { return data_.data(); }
  [[nodiscard]] std::string_view view() const { return data_; }
  [[nodiscard]] int length() const { return static_cast<int>(data_.size()); }
  [[nodiscard]] bool isEmpty() const { return data_.empty(); }

  // Appends with amortised growth; stops at kMaxLength. Gives how many bytes were taken.
  std::size_t append(const char* data, std::size_t count);
  void reserve(std::size_t count);

  friend bool operator==(const Bytes&, const Bytes&) = default;

 private:
  std::string data_;
};

}  // namespace idq
