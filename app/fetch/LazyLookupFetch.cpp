#include "app/fetch/LazyLookupFetch.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "app/query/MessageCatalogue.h"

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

bool isFile(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

LazyLookupFetch::LazyLookupFetch(std::vector<std::string> candidates)
    : candidates_(std::move(candidates)) {}

// The module stays loaded: libcurl keeps global state that must outlive every handle.
LazyLookupFetch::~LazyLookupFetch() {
  if (loader_.joinable()) loader_.join();
}

std::string LazyLookupFetch::locate() const {
  const std::string folder = executableFolder();
  if (folder.empty()) return {};
  for (const std::string& candidate : candidates_) {
    const std::string path = folder + candidate;
    if (isFile(path)) return path;
  }
  return {};
}

void LazyLookupFetch::loadNow() {
  const std::string path = locate();
  if (path.empty()) {
    fault_ = "it is not installed beside the program";
    return;
  }
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = dlerror();
    fault_ = why != nullptr ? why : "it cannot be loaded";
    return;
  }
  auto factory = reinterpret_cast<Factory>(dlsym(module, "idq_new_lookup_fetch"));
  if (factory == nullptr) {
    dlclose(module);
    fault_ = path + " is not the lookup module";
    return;
  }
  std::unique_ptr<LookupFetch> made(factory());
  if (!made) {
    fault_ = "it gave no lookup fetch";
    return;
  }
  const std::lock_guard lock(innerMutex_);
  inner_ = std::move(made);
  if (cancelled_) inner_->cancel();
}

void LazyLookupFetch::loadInBackground(std::function<void(const std::string& fault)> done) {
  if (loader_.joinable()) return;
  loader_ = std::thread([this, done = std::move(done)] {
    waitForModule();
    if (done) done(fault_);
  });
}

void LazyLookupFetch::waitForModule() {
  std::call_once(loadOnce_, [this] { loadNow(); });
}

FetchResult LazyLookupFetch::fetch(const Text& requestAddress, const Text& headerText) {
  waitForModule();
  if (inner_) {
    inner_->holdSendsAt(sendGate_);
    inner_->workWhileWaiting(whileWaiting_);
    return inner_->fetch(requestAddress, headerText);
  }
  FetchResult result;
  // A failure's reason is in English, as libcurl gives its own.
  result.failure = Text(
      MessageCatalogue(MessageLanguage::English).text(MessageId::LookupModuleUnloadable, {fault_}));
  result.failureKind = FetchFailure::NoModule;
  return result;
}

void LazyLookupFetch::cancel() {
  const std::lock_guard lock(innerMutex_);
  cancelled_ = true;
  if (inner_) inner_->cancel();
}

void LazyLookupFetch::prepareAhead() {
  waitForModule();
  if (inner_) inner_->prepareAhead();
}

void LazyLookupFetch::connectAhead(const Text& requestAddress) {
  waitForModule();
  if (inner_) inner_->connectAhead(requestAddress);
}

}  // namespace idq
