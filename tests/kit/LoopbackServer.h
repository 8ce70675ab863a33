#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/kit/ChildProcess.h"
#include "tests/kit/TemporaryFolder.h"

namespace idq::kit {

// What the server does with one request.
struct Reply {
  // Trickle: `bytes` at once, then the filler one byte a second, then close.
  enum class Then { Close, KeepOpen, Hold, Trickle };
  // Sent as they stand: status line, header lines, body.
  std::string bytes;
  // Bytes of filler sent after `bytes`, made on the fly so that large bodies cost no memory.
  std::uint64_t fillerBytes = 0;
  // Close the connection, wait for the next request on it, or send `bytes` alone and then
  // nothing more until the client gives up or the server stops.
  Then then = Then::Close;
};

// The filler byte at a given offset of a filler run.
char fillerByte(std::uint64_t offset);

// A certificate and key made for 127.0.0.1 in a temporary folder, removed again at the end.
class TestCertificate {
 public:
  TestCertificate();
  ~TestCertificate();
  TestCertificate(const TestCertificate&) = delete;
  TestCertificate& operator=(const TestCertificate&) = delete;

  [[nodiscard]] bool made() const { return made_; }
  [[nodiscard]] const std::string& certificatePath() const { return certificatePath_; }
  [[nodiscard]] const std::string& keyPath() const { return keyPath_; }

 private:
  TemporaryFolder folder_;
  std::string certificatePath_;
  std::string keyPath_;
  bool made_ = false;
};

// Points CURL_CA_BUNDLE at a copy of the certificate and gives the copy's path, empty when that
// fails; removing the copy shows whether the bundle is read again.
std::string trustCopyOf(const TestCertificate& certificate);

// An HTTP (or, with a certificate, HTTPS) server on loopback with an ephemeral port. It
// records every request's exact bytes, in the order they came, and answers each with the
// handler's reply. It serves one connection at a time, or each connection on a thread of its
// own so that the handler may hold one answer back while it gives others (the handler is then
// called from several threads at once). Every wait is bounded and the destructor stops it.
class LoopbackServer {
 public:
  using Handler = std::function<Reply(const std::string& request)>;
  enum class Family { Ipv4, Ipv6 };
  enum class Serving { OneAtATime, Concurrently };

  // On 127.0.0.1, or on ::1 for Family::Ipv6.
  explicit LoopbackServer(Handler handler, const TestCertificate* certificate = nullptr,
                          Family family = Family::Ipv4, Serving serving = Serving::OneAtATime);
  // Plain HTTP on 127.0.0.1.
  LoopbackServer(Handler handler, Serving serving)
      : LoopbackServer(std::move(handler), nullptr, Family::Ipv4, serving) {}
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  [[nodiscard]] int port() const { return port_; }
  // "http://127.0.0.1:<port>" (or https) followed by the path.
  [[nodiscard]] std::string url(const std::string& path) const;
  [[nodiscard]] std::vector<std::string> requests() const;
  [[nodiscard]] int connectionCount() const { return connections_.load(); }
  // Closes every connection accepted on which no request has come yet, as a
  // service drops one left idle; a handler may call it.
  void closeSilentConnections();

 private:
  struct Tls;
  void run();
  void serve(int socket);

  Handler handler_;
  Family family_ = Family::Ipv4;
  Serving serving_ = Serving::OneAtATime;
  std::unique_ptr<Tls> tls_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  // The sockets of connections that have sent no request yet.
  std::vector<int> silent_;
  std::thread thread_;
  // The connections served concurrently; only the accepting thread adds to it.
  std::vector<std::thread> connectionThreads_;
};

// A fixed reply: status 200 with the body and a Content-Length, then the connection closes.
Reply okReply(const std::string& body, const std::string& extraHeaderLines = "");

// Debian's tinyproxy on a free loopback port, for as long as this object lives.
class TinyProxy {
 public:
  TinyProxy();
  ~TinyProxy() = default;
  TinyProxy(const TinyProxy&) = delete;
  TinyProxy& operator=(const TinyProxy&) = delete;

  [[nodiscard]] bool running() const { return running_; }
  // "127.0.0.1:<port>".
  [[nodiscard]] std::string address() const;

 private:
  TemporaryFolder folder_;
  ChildProcess process_;
  int port_ = 0;
  bool running_ = false;
};

}  // namespace idq::kit
