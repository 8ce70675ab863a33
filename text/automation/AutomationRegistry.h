#pragma once

#include <functional>
#include <memory>

#include "text/Text.h"
#include "text/automation/DispatchObject.h"

// The automation classes the program provides, made by class name.
namespace idq {

class AutomationObject;

// Makes one object of a class; nullptr when it cannot be created.
using AutomationFactory = std::function<std::shared_ptr<AutomationObject>()>;

// Makes the class creatable under its name (letter case ignored); registering a name again
// replaces the class.
void registerAutomationClass(const Text& className, AutomationFactory factory);
// Removes the class; false when no class had the name.
bool unregisterAutomationClass(const Text& className);

// Fills the holder with a new object of the named class. False, with the holder as it was,
// when the name is not registered or the class cannot make an object.
bool createObject(DispatchObject& object, const Text& classText);

}  // namespace idq
