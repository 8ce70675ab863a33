/*
 * Gives the benchmarks a CA bundle, a canned answer, a request text and a plain client that serves
 * as the lower bound for timings. The client loads its store once, when built, so exchanges don't
 * pay for it. An exchange connects if it has to, sends the whole request, then reads until the
 * declared length is reached. The connection stays open between successful exchanges; a failure
 * drops it, so the next exchange connects afresh.
 */
#include "bench/tls/TlsBench.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/kit/LoopbackClient.h"

namespace idq::bench {
namespace {

constexpr const char* kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

BenchBundle::BenchBundle(const kit::TestCertificate& certificate) {
  if (!certificate.made()) return;
  path_ = folder_.filePath("ca-bundle.pem");
  const std::string system = readWhole(kSystemBundle);
  // The newline keeps the two PEM texts apart even if the system bundle lacks a final one.
  std::ofstream(path_, std::ios::binary) << system << "\n"
                                         << readWhole(certificate.certificatePath());
  // An unreadable system bundle reads as empty text, which leaves made_ false.
  made_ = !system.empty();
}

kit::Reply keptReply(const std::string& body) {
  return kit::Reply{
      "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\n"
      "Content-Length: " +
          std::to_string(body.size()) + "\r\n\r\n" + body,
      0, kit::Reply::Then::KeepOpen};
}

FloorClient::FloorClient(const std::string& bundle) : secure_(!bundle.empty()) {
  if (!secure_) return;
  context_ = SSL_CTX_new(TLS_client_method());
  if (context_ == nullptr) return;
  SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
  // A null context_ is how ready() learns that the store failed to load.
  if (SSL_CTX_load_verify_locations(context_, bundle.c_str(), nullptr) != 1) {
    SSL_CTX_free(context_);
    context_ = nullptr;
  }
}

FloorClient::~FloorClient() {
  disconnect();
  SSL_CTX_free(context_);
}

void FloorClient::disconnect() {
  if (ssl_ != nullptr) {
    // The TLS close notice needs the socket still open; SSL_free leaves the descriptor to the
    // close below.
    SSL_shutdown(ssl_);
    SSL_free(ssl_);
    ssl_ = nullptr;
  }
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
}

bool FloorClient::connectTo(int port) {
  disconnect();
  socket_ = idq::kit::connectLoopback(port);
  if (socket_ < 0) return false;
  const int on = 1;
  // Sends a small request at once, not held back for an acknowledgement of earlier data.
  setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (secure_) {
    ssl_ = SSL_new(context_);
    if (ssl_ == nullptr || SSL_set_fd(ssl_, socket_) != 1 ||
        SSL_set1_host(ssl_, "127.0.0.1") != 1 || SSL_connect(ssl_) != 1) {
      disconnect();
      return false;
    }
  }
  port_ = port;
  return true;
}

bool FloorClient::exchange(int port, const std::string& request) {
  if ((socket_ < 0 || port_ != port) && !connectTo(port)) return false;
  const auto sendAll = [&](const char* data, std::size_t size) {
    while (size > 0) {
      // MSG_NOSIGNAL turns a write to a closed peer into an error return, not a signal that ends
      // the process.
      const int sent = ssl_ != nullptr ? SSL_write(ssl_, data, static_cast<int>(size))
                                       : static_cast<int>(send(socket_, data, size, MSG_NOSIGNAL));
      if (sent <= 0) return false;
      data += sent;
      size -= static_cast<std::size_t>(sent);
    }
    return true;
  };
  if (!sendAll(request.data(), request.size())) {
    disconnect();
    return false;
  }
  // The head is kept until it ends; of the body only the count.
  std::string head;
  std::uint64_t received = 0;
  // UINT64_MAX means the length is not known yet.
  std::uint64_t wanted = UINT64_MAX;
  static thread_local char buffer[1 << 17];
  while (received < wanted) {
    const int count = ssl_ != nullptr ? SSL_read(ssl_, buffer, sizeof buffer)
                                      : static_cast<int>(recv(socket_, buffer, sizeof buffer, 0));
    if (count <= 0) break;
    received += static_cast<std::uint64_t>(count);
    if (wanted != UINT64_MAX) continue;
    head.append(buffer, static_cast<std::size_t>(count));
    const std::size_t headEnd = head.find("\r\n\r\n");
    if (headEnd == std::string::npos) continue;
    const std::size_t length = head.find("Content-Length: ");
    // Also true when the field is absent, since npos exceeds any position.
    if (length > headEnd) break;
    // With "HTTP/1.1 200 OK", "Content-Length: 5" and a blank line, headEnd is 34, so wanted is 34
    // + 4 + 5 = 43.
    wanted = headEnd + 4 + std::strtoull(head.c_str() + length + 16, nullptr, 10);
  }
  // Surplus bytes fail too: left unnoticed, they would belong to no request on the kept
  // connection.
  if (wanted == UINT64_MAX || received != wanted) {
    disconnect();
    return false;
  }
  return true;
}

std::string lookupRequest(int port, const std::string& number, const std::string& code,
                          bool secure) {
  const std::string host = "127.0.0.1:" + std::to_string(port);
  const std::string target = "/IDcard?cardno=" + number;
  return "GET " + target + " HTTP/1.1\r\nHost: " + host +
         "\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n"
         "Authorization:APPCODE " +
         code + "\r\nAccept: */*\r\nReferer: " + (secure ? "https://" : "http://") + host + target +
         "\r\nAccept-Language: zh-cn\r\n\r\n";
}

}  // namespace idq::bench
