#pragma once

#include <string_view>
#include <vector>

#include "text/Text.h"

namespace idq {

// The elements of a split, indexed from 1. Reading outside 1..count is a fatal error.
class TextArray {
 public:
  TextArray() = default;

  [[nodiscard]] int count() const { return static_cast<int>(items_.size()); }
  // Element at a 1-based index; ends the program when the index is out of range.
  [[nodiscard]] const Text& at(int index) const;
  [[nodiscard]] const Text& operator[](int index) const { return at(index); }
  void append(Text item) { items_.push_back(std::move(item)); }
  // A piece of another text, made in place.
  void append(std::string_view piece, Text::Unscanned key) { items_.emplace_back(piece, key); }
  // Room for `count` elements in all, so that appending them does not move the others.
  void reserve(int count) { items_.reserve(static_cast<std::size_t>(count > 0 ? count : 0)); }

  [[nodiscard]] auto begin() const { return items_.begin(); }
  [[nodiscard]] auto end() const { return items_.end(); }

  friend bool operator==(const TextArray&, const TextArray&) = default;

 private:
  std::vector<Text> items_;
};

}  // namespace idq
