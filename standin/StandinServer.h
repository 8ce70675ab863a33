#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "standin/StandinService.h"

namespace idq {

// How many connections the server keeps at once, and how long one may send or take nothing.
struct ServerLimits {
  // A silent client costs a slot and little else, so there is room for many; the figure stays
  // under the usual limit of 1024 open descriptors.
  unsigned connections = 1000;
  unsigned idleSeconds = 3;
};

// A certificate (chain) and its private key, PEM, for HTTPS.
struct ServerTls {
  std::string certificatePem;
  std::string keyPem;
};

// The stand-in's HTTP side on 127.0.0.1: GET /IDcard?cardno=... answered by the service, over
// HTTP or HTTPS. A connection is kept for the client's next request, as HTTP/1.1 has it. One
// polling thread serves every connection, so a slow or silent client takes up a slot and
// nothing more, and one that stays idle too long, between requests too, is dropped. When the
// slots are full, a new connection takes the slot of the one that has waited longest for a
// request head: never sent one, or sent nothing since its last answer. A delayed answer sets
// its connection aside without holding up the others.
class StandinServer {
 public:
  // Each lookup answer waits `delay` first.
  StandinServer(StandinService service, std::chrono::milliseconds delay, ServerLimits limits = {});
  ~StandinServer();
  StandinServer(const StandinServer&) = delete;
  StandinServer& operator=(const StandinServer&) = delete;

  // Runs on the polling thread after each lookup has been answered; for counting. Set it
  // before listen().
  void setLookupAnswered(std::function<void()> handler) { lookupAnswered_ = std::move(handler); }
  // Runs on the polling thread as each connection is taken in; for counting. Set it before
  // listen().
  void setConnectionOpened(std::function<void()> handler) {
    connectionOpened_ = std::move(handler);
  }
  // Serve HTTPS with this certificate and key from listen() on. Set it before listen().
  void setTls(ServerTls tls) { tls_ = std::move(tls); }
  // Whether the HTTP library was built with TLS.
  [[nodiscard]] static bool tlsAvailable();
  // Listens on 127.0.0.1 at the port, 0 for a free one, and serves from then on; the port,
  // or -1 (also when the certificate or key will not load).
  int listen(int port);
  // Waits until stop(); false when it is not listening.
  bool serve();
  // Closes every connection and makes serve() return.
  void stop();

 private:
  // The HTTP library's daemon and callbacks, in the source.
  class Http;

  StandinService service_;
  std::chrono::milliseconds delay_;
  ServerLimits limits_;
  std::function<void()> lookupAnswered_;
  std::function<void()> connectionOpened_;
  ServerTls tls_;
  std::unique_ptr<Http> http_;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
};

}  // namespace idq
