#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/fetch/ModuleFile.h"
#include "app/query/QueryServices.h"

namespace idq {

// Where the lookup module is looked for, as every module of ours is.
[[nodiscard]] std::vector<std::string> lookupModuleCandidates();

// The lookup fetch from a module loaded after start, so that libcurl and the many libraries
// it pulls in cost nothing before the window shows, nor in a command that looks nothing up.
// The module gives its fetch through `idq_new_lookup_fetch`, and sets up a run of lookups
// through `idq_prepare_lookup_run`.
class LazyLookupFetch : public LookupFetch {
 public:
  // The module is looked for as each of `candidates`, in order, relative to the folder of the
  // running executable.
  explicit LazyLookupFetch(std::vector<std::string> candidates);
  ~LazyLookupFetch() override;
  LazyLookupFetch(const LazyLookupFetch&) = delete;
  LazyLookupFetch& operator=(const LazyLookupFetch&) = delete;

  // The first candidate that is a file, as a full path; empty when there is none.
  [[nodiscard]] std::string locate() const;

  // Loads the module on a thread of its own, then calls `done` on that thread with an empty
  // text, or with why the module could not be loaded. The module loads once, whichever thread
  // asks first; a later call here does nothing. Call it from one thread only.
  void loadInBackground(std::function<void(const std::string& fault)> done);

  // For a run of many lookups, before its first fetch: loads the module (or waits for its load)
  // and lets it start loading the CA store when `address` is HTTPS and keep `keptConnections`
  // connections open between requests. False, with the reason in `fault`, when the module
  // cannot be loaded.
  bool prepareRun(const Text& address, int keptConnections, std::string& fault);

  // The inner fetch's answer, once the module has loaded (a load under way is waited for, and
  // one not yet started is done now); a failure when the module cannot be loaded.
  FetchResult fetch(const Text& requestAddress, const Text& headerText) override;
  // Waits for the module as fetch would (loading it now when no load was started), then lets
  // the inner fetch prepare.
  void prepareAhead() override;
  // Waits for the module as fetch would, then lets the inner fetch connect ahead.
  void connectAhead(const Text& requestAddress) override;
  // Passed on to the inner fetch, now or once the module has loaded.
  void cancel() override;
  // Passed on to the inner fetch with each fetch; called on the thread that fetches.
  void holdSendsAt(WebSendGate* gate) override { sendGate_ = gate; }
  [[nodiscard]] bool holdsSends() const override { return true; }
  void workWhileWaiting(std::function<bool()> step) override { whileWaiting_ = std::move(step); }

 private:
  void loadNow();
  // Loads the module, or waits for the load another thread has begun.
  void waitForModule();

  ModuleFile module_;
  // The fetch may run on another thread than the one that starts the load.
  std::once_flag loadOnce_;
  std::thread loader_;
  std::string fault_;
  // Set inside the load; a cancel from another thread may meet it there.
  std::mutex innerMutex_;
  std::unique_ptr<LookupFetch> inner_;
  bool cancelled_ = false;
  WebSendGate* sendGate_ = nullptr;
  std::function<bool()> whileWaiting_;
};

}  // namespace idq
