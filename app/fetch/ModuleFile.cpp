/*
 * Turns the executable's own path into a folder, tries file names against it, and opens the first
 * match with dlopen; symbol() gives null until a load() has succeeded.
 */
#include "app/fetch/ModuleFile.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace idq {
namespace {

std::string executableFolder() {
  char path[PATH_MAX];
  // readlink writes no terminating null, so the string is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string executable(path, static_cast<std::size_t>(length));
  // The slash is kept, so a candidate is simply appended: /opt/bin/tool gives /opt/bin/.
  return executable.substr(0, executable.rfind('/') + 1);
}

bool isFile(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

std::vector<std::string> ModuleFile::candidatesFor(const std::string& name) {
  return {name, "../lib/idcard-query/" + name};
}

std::string ModuleFile::locate() const {
  const std::string folder = executableFolder();
  if (folder.empty()) return {};
  for (const std::string& candidate : candidates_) {
    const std::string path = folder + candidate;
    if (isFile(path)) return path;
  }
  return {};
}

void* ModuleFile::load(const char* entry) {
  const std::string path = locate();
  if (path.empty()) {
    fault_ = "it is not installed beside the program";
    return nullptr;
  }
  // RTLD_NOW makes an unresolved function fail here, with a reason, not at its first call.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = dlerror();
    fault_ = why != nullptr ? why : "it cannot be loaded";
    return nullptr;
  }
  void* found = dlsym(module, entry);
  if (found == nullptr) {
    dlclose(module);
    fault_ = path + " is not the module looked for";
    return nullptr;
  }
  // Set only once the entry is found, so symbol() never uses the handle closed above.
  module_ = module;
  return found;
}

void* ModuleFile::symbol(const char* name) const {
  return module_ != nullptr ? dlsym(module_, name) : nullptr;
}

}  // namespace idq
