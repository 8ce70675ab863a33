#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <utility>

#include "app/query/QueryServices.h"
#include "web/WebRequest.h"

namespace idq {

// The lookup fetch over WebRequest: a direct GET with redirects off and the per-call cookie
// engine off, sending the header text with its default lines.
class WebLookupFetch : public LookupFetch {
 public:
  // A lookup answer is a few hundred bytes; a longer body is cut here, so it does not parse.
  static constexpr std::size_t kBodyLimit = 256 * 1024;

  // Sets up the transfer library, so that the first query does not pay for it.
  explicit WebLookupFetch(WebTimeouts timeouts = {});

  // The answer body is cut at kBodyLimit.
  FetchResult fetch(const Text& requestAddress, const Text& headerText) override;
  // Loads the CA store, so that the first HTTPS lookup does not decode the bundle.
  void prepareAhead() override;
  // Opens the TCP connection the next lookup takes, unless one stands or one was opened ahead
  // less than 10 s ago (see ConnectWebAhead).
  void connectAhead(const Text& requestAddress) override;
  void cancel() override { cancel_.cancel(); }
  void holdSendsAt(WebSendGate* gate) override { sendGate_ = gate; }
  [[nodiscard]] bool holdsSends() const override { return true; }
  void workWhileWaiting(std::function<bool()> step) override { whileWaiting_ = std::move(step); }

 private:
  WebTimeouts timeouts_;
  WebCancel cancel_;
  WebSendGate* sendGate_ = nullptr;
  std::function<bool()> whileWaiting_;
};

}  // namespace idq
