#pragma once

#include <memory>

namespace idq {

class AutomationObject;

// A counted reference to an automation object, or empty. Each holder accounts for one
// reference; the object lives while any holder has it.
class DispatchObject {
 public:
  DispatchObject() = default;
  explicit DispatchObject(std::shared_ptr<AutomationObject> object) : object_(std::move(object)) {}

  // The object, or nullptr for an empty holder.
  [[nodiscard]] AutomationObject* get() const { return object_.get(); }
  [[nodiscard]] bool isEmpty() const { return object_ == nullptr; }

  friend bool operator==(const DispatchObject&, const DispatchObject&) = default;

 private:
  friend void clearObject(DispatchObject& object);
  std::shared_ptr<AutomationObject> object_;
};

// The target shares the source's object (an empty source leaves it empty). Whatever the target
// held before is released.
void copyReference(DispatchObject& target, const DispatchObject& source);
// Gives the holder's reference back; the holder is empty afterwards.
void clearObject(DispatchObject& object);
// True when the holder references no object.
[[nodiscard]] inline bool isEmptyObject(const DispatchObject& object) { return object.isEmpty(); }

}  // namespace idq
