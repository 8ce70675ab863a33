#pragma once

#include <string>
#include <vector>

namespace idq {

// A module of ours installed beside the program: looked for as each of its candidates, in
// order, relative to the folder of the running executable, and loaded once found. Loaded
// modules stay loaded: what they made may outlive any owner here.
class ModuleFile {
 public:
  explicit ModuleFile(std::vector<std::string> candidates) : candidates_(std::move(candidates)) {}

  // Where a module of ours named `name` is looked for: beside the executable in the build tree,
  // in lib/idcard-query once installed.
  [[nodiscard]] static std::vector<std::string> candidatesFor(const std::string& name);

  // The first candidate that is a file, as a full path; empty when there is none.
  [[nodiscard]] std::string locate() const;

  // Loads the module and gives its symbol `entry`; null when it cannot, and fault() says why.
  // A module loaded before is found again, not loaded twice.
  void* load(const char* entry);
  // Another symbol of the loaded module; null before a load or without it.
  [[nodiscard]] void* symbol(const char* name) const;
  [[nodiscard]] const std::string& fault() const { return fault_; }

 private:
  std::vector<std::string> candidates_;
  void* module_ = nullptr;
  std::string fault_;
};

}  // namespace idq
