#pragma once

#include <openssl/ssl.h>

#include <string>

#include "tests/kit/LoopbackServer.h"
#include "tests/kit/TemporaryFolder.h"

namespace idq::bench {

// A copy of the system's CA bundle with the test CA appended, the size of store a user loads,
// in a temporary folder removed again at the end.
class BenchBundle {
 public:
  explicit BenchBundle(const kit::TestCertificate& certificate);
  BenchBundle(const BenchBundle&) = delete;
  BenchBundle& operator=(const BenchBundle&) = delete;

  [[nodiscard]] bool made() const { return made_; }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  kit::TemporaryFolder folder_;
  std::string path_;
  bool made_ = false;
};

// An answer that keeps the connection open, as a service does by default.
kit::Reply keptReply(const std::string& body);

// The floor of a lookup: a plain client (OpenSSL with its store loaded once, or a bare socket)
// that sends a request on a kept connection and reads the answer to its declared length.
class FloorClient {
 public:
  // Over TLS with the store loaded from `bundle`, or over plain TCP when it is empty.
  explicit FloorClient(const std::string& bundle);
  ~FloorClient();
  FloorClient(const FloorClient&) = delete;
  FloorClient& operator=(const FloorClient&) = delete;

  [[nodiscard]] bool ready() const { return secure_ ? context_ != nullptr : true; }
  // One exchange with 127.0.0.1:port, connecting first when no connection stands; false when
  // it fails (the connection is then dropped).
  bool exchange(int port, const std::string& request);
  // Drops the kept connection.
  void disconnect();

 private:
  bool connectTo(int port);

  bool secure_ = false;
  SSL_CTX* context_ = nullptr;
  SSL* ssl_ = nullptr;
  int socket_ = -1;
  int port_ = 0;
};

// The request the programs send for a number, to the given loopback port.
std::string lookupRequest(int port, const std::string& number, const std::string& code,
                          bool secure);

}  // namespace idq::bench
