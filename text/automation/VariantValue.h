#pragma once

#include <string>
#include <utility>

#include "text/automation/DispatchObject.h"

namespace idq {

enum class VariantType { Empty, Null, Truth, Number, String, Object };

// One general automation value. Strings are held as UTF-8, the form automation objects speak;
// they become GBK text only when a call converts its result.
class VariantValue {
 public:
  // The empty value.
  VariantValue() = default;

  // Values of each type; a string takes UTF-8 bytes.
  [[nodiscard]] static VariantValue null() { return VariantValue(VariantType::Null); }
  [[nodiscard]] static VariantValue truth(bool value);
  [[nodiscard]] static VariantValue number(double value);
  [[nodiscard]] static VariantValue string(std::string utf8);
  [[nodiscard]] static VariantValue object(DispatchObject object);

  [[nodiscard]] VariantType type() const { return type_; }
  [[nodiscard]] bool isEmpty() const { return type_ == VariantType::Empty; }
  // The value of each form; the zero value when the value is of another type.
  [[nodiscard]] bool asTruth() const { return type_ == VariantType::Truth && truth_; }
  [[nodiscard]] double asNumber() const { return type_ == VariantType::Number ? number_ : 0; }
  [[nodiscard]] const std::string& asString() const { return string_; }
  [[nodiscard]] const DispatchObject& asObject() const { return object_; }

  friend bool operator==(const VariantValue&, const VariantValue&) = default;

 private:
  explicit VariantValue(VariantType type) : type_(type) {}

  VariantType type_ = VariantType::Empty;
  bool truth_ = false;
  double number_ = 0;
  std::string string_;
  DispatchObject object_;
};

// Releases what the value holds; it is the empty value afterwards.
void clearVariant(VariantValue& variant);

}  // namespace idq
