#include "app/LazyLookupFetch.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace idq {
namespace {

using Factory = LookupFetch* (*)();

std::string executableFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string executable(path, static_cast<std::size_t>(length));
  return executable.substr(0, executable.rfind('/') + 1);
}

}  // namespace

LazyLookupFetch::LazyLookupFetch(std::vector<std::string> candidates)
    : candidates_(std::move(candidates)) {}

// The module stays loaded: libcurl keeps global state that must outlive every handle.
LazyLookupFetch::~LazyLookupFetch() = default;

std::unique_ptr<LookupFetch> LazyLookupFetch::load() {
  const std::string folder = executableFolder();
  if (folder.empty()) return nullptr;
  for (const std::string& candidate : candidates_) {
    const std::string path = folder + candidate;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) continue;
    auto factory = reinterpret_cast<Factory>(dlsym(module, "idq_new_lookup_fetch"));
    if (factory == nullptr) {
      dlclose(module);
      continue;
    }
    return std::unique_ptr<LookupFetch>(factory());
  }
  return nullptr;
}

Bytes LazyLookupFetch::fetch(const Text& requestAddress, const Text& headerText) {
  if (!tried_) {
    tried_ = true;
    inner_ = load();
  }
  return inner_ ? inner_->fetch(requestAddress, headerText) : Bytes();
}

}  // namespace idq
