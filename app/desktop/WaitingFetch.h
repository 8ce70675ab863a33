#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "app/query/QueryServices.h"

class QWidget;

namespace idq {

// The lookup fetch as the query window makes it. The call still returns only once the
// exchange is over, but the exchange runs on a thread of its own while the caller waits in a
// local event loop, so the windows keep painting. Meanwhile the busy cursor shows and user
// input is dropped (so a second click starts no second query), but the window can be closed
// (Esc, the close button): then `closing` runs, the close goes ahead, and the exchange is
// cancelled, so the fetch returns as soon as it has broken off. A failed lookup says why on
// standard error; a cancelled one says nothing.
class WaitingFetch : public LookupFetch {
 public:
  WaitingFetch(LookupFetch& inner, QWidget& window, std::function<void()> closing);
  ~WaitingFetch() override;
  WaitingFetch(const WaitingFetch&) = delete;
  WaitingFetch& operator=(const WaitingFetch&) = delete;

  FetchResult fetch(const Text& requestAddress, const Text& headerText) override;

  // Starts the exchange thread ahead of the first fetch, which would otherwise start it, and
  // lets the inner fetch prepare there; once only.
  void prepareAhead() override;
  // Lets the inner fetch connect ahead on the exchange thread, then prepare there, in place of
  // a preparation not yet started; nothing while a fetch started ahead stands.
  void connectAhead(const Text& requestAddress) override;

  // Starts on the exchange thread the fetch that the next fetch of the same address and header
  // text takes over: it connects (TLS included), then waits, sending nothing, until that fetch
  // lets it go. It is dropped unsent by a fetch of anything else, a fetch ahead of anything
  // else, the window's close, or when kAheadHold passes. Nothing when the inner fetch cannot
  // hold its sends.
  void fetchAhead(const Text& requestAddress, const Text& headerText);

  // Long enough for a user who types a number and then reads it over before the click.
  static constexpr std::chrono::milliseconds kAheadHold{60000};

 private:
  class Worker;
  class InputHold;
  class Ahead;

  void closeDuringFetch();
  // The fetch on the exchange thread, waited for in a local event loop.
  FetchResult fetchOnWorker(const Text& requestAddress, const Text& headerText);

  LookupFetch& inner_;
  QWidget& window_;
  std::function<void()> closing_;
  std::unique_ptr<Worker> worker_;
  std::shared_ptr<Ahead> ahead_;
  bool closed_ = false;
};

}  // namespace idq
