#pragma once

#include <memory>

#include "app/query/QueryServices.h"

class QWidget;

namespace idq {

// The lookup fetch as the query window makes it. The call still returns only once the
// exchange is over, but the exchange runs on a thread of its own while the caller waits in a
// local event loop, so the windows keep painting. Meanwhile the busy cursor shows, user input
// is dropped (so a second click starts no second query) and a request to close the window is
// held back until the fetch has returned. A failed lookup says why on standard error.
class WaitingFetch : public LookupFetch {
 public:
  WaitingFetch(LookupFetch& inner, QWidget& window);
  ~WaitingFetch() override;
  WaitingFetch(const WaitingFetch&) = delete;
  WaitingFetch& operator=(const WaitingFetch&) = delete;

  FetchResult fetch(const Text& requestAddress, const Text& headerText) override;

  // Starts the exchange thread ahead of the first fetch, which would otherwise start it, and
  // lets the inner fetch prepare there; once only.
  void prepareAhead() override;
  // True, once, when the window was asked to close while a fetch ran.
  bool takeCloseRequest();

 private:
  class Worker;
  class InputHold;

  LookupFetch& inner_;
  QWidget& window_;
  std::unique_ptr<Worker> worker_;
  bool closeRequested_ = false;
};

}  // namespace idq
