/*
 * Stands in for the real lookup fetch, which comes from a module loaded on first need.
 * waitForModule runs loadNow once, on whichever thread asks first, while others block until it
 * ends; after that either inner_ is set and takes the calls, or fault_ holds the reason.
 * loadInBackground makes that first need come early, on a thread of its own.
 */
#include "app/fetch/LazyLookupFetch.h"

#include "app/query/MessageCatalogue.h"

namespace idq {
namespace {

using Factory = LookupFetch* (*)();
using RunPreparation = void (*)(const Text& address, int keptConnections);

}  // namespace

std::vector<std::string> lookupModuleCandidates() {
  return ModuleFile::candidatesFor("idq-fetch.so");
}

LazyLookupFetch::LazyLookupFetch(std::vector<std::string> candidates)
    : module_(std::move(candidates)) {}

// The module stays loaded: libcurl keeps global state that must outlive every handle.
LazyLookupFetch::~LazyLookupFetch() {
  // The loader thread uses this object, so the load and its callback must end before the members
  // go.
  if (loader_.joinable()) loader_.join();
}

std::string LazyLookupFetch::locate() const { return module_.locate(); }

void LazyLookupFetch::loadNow() {
  auto factory = reinterpret_cast<Factory>(module_.load("idq_new_lookup_fetch"));
  if (factory == nullptr) {
    fault_ = module_.fault();
    return;
  }
  std::unique_ptr<LookupFetch> made(factory());
  if (!made) {
    fault_ = "it gave no lookup fetch";
    return;
  }
  // Under the lock a cancel either came earlier and is passed on here, or finds inner_ set and
  // reaches it directly; none is lost between the two.
  const std::lock_guard lock(innerMutex_);
  inner_ = std::move(made);
  if (cancelled_) inner_->cancel();
}

bool LazyLookupFetch::prepareRun(const Text& address, int keptConnections, std::string& fault) {
  waitForModule();
  const auto prepare = reinterpret_cast<RunPreparation>(module_.symbol("idq_prepare_lookup_run"));
  if (!inner_ || prepare == nullptr) {
    fault = inner_ ? "it cannot prepare a run" : fault_;
    return false;
  }
  prepare(address, keptConnections);
  return true;
}

void LazyLookupFetch::loadInBackground(std::function<void(const std::string& fault)> done) {
  // The thread stays joinable until the destructor, so a second call returns without ever running
  // its callback.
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
    // Handed on at each fetch, so that a gate set before the module was loaded, or changed since
    // the last fetch, still takes effect.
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
