#include "text/automation/VariantValue.h"

namespace idq {

VariantValue VariantValue::truth(bool value) {
  VariantValue variant(VariantType::Truth);
  variant.truth_ = value;
  return variant;
}

VariantValue VariantValue::number(double value) {
  VariantValue variant(VariantType::Number);
  variant.number_ = value;
  return variant;
}

VariantValue VariantValue::string(std::string utf8) {
  VariantValue variant(VariantType::String);
  variant.string_ = std::move(utf8);
  return variant;
}

VariantValue VariantValue::object(DispatchObject object) {
  VariantValue variant(VariantType::Object);
  variant.object_ = std::move(object);
  return variant;
}

void clearVariant(VariantValue& variant) { variant = VariantValue(); }

}  // namespace idq
