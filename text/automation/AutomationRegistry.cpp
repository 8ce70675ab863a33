#include "text/automation/AutomationRegistry.h"

#include <mutex>
#include <string>
#include <vector>

#include "text/TextOps.h"
#include "text/automation/AutomationObject.h"

namespace idq {
namespace {

struct RegisteredClass {
  Text name;
  AutomationFactory factory;
};

struct Registry {
  std::mutex mutex;
  std::vector<RegisteredClass> classes;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

// Class names compare as the system's class store does: letter case ignored.
bool sameName(const Text& a, const Text& b) { return equals(toLower(a), toLower(b)); }

}  // namespace

void registerAutomationClass(const Text& className, AutomationFactory factory) {
  Registry& classes = registry();
  const std::lock_guard lock(classes.mutex);
  for (RegisteredClass& entry : classes.classes) {
    if (sameName(entry.name, className)) {
      entry.factory = std::move(factory);
      return;
    }
  }
  classes.classes.push_back({className, std::move(factory)});
}

bool unregisterAutomationClass(const Text& className) {
  Registry& classes = registry();
  const std::lock_guard lock(classes.mutex);
  for (auto entry = classes.classes.begin(); entry != classes.classes.end(); ++entry) {
    if (sameName(entry->name, className)) {
      classes.classes.erase(entry);
      return true;
    }
  }
  return false;
}

bool createObject(DispatchObject& object, const Text& classText) {
  AutomationFactory factory;
  {
    Registry& classes = registry();
    const std::lock_guard lock(classes.mutex);
    for (const RegisteredClass& entry : classes.classes) {
      if (sameName(entry.name, classText)) factory = entry.factory;
    }
  }
  if (!factory) return false;
  // The factory runs outside the lock: a class may create objects of its own.
  std::shared_ptr<AutomationObject> created = factory();
  if (!created) return false;
  object = DispatchObject(std::move(created));
  return true;
}

}  // namespace idq
