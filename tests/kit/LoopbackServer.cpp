/*
 * Gives tests real peers on loopback: an HTTP or HTTPS server inside the process, a short-lived
 * certificate for it, and a tinyproxy child process. The server's run() thread accepts connections
 * and hands them to serve(), in line or on a thread for each, where whole requests are cut from a
 * buffer, recorded, passed to the handler and answered as the Reply says. requests_ and silent_
 * are shared between these threads under mutex_. Waits are cut into short ticks so that stopping_
 * is noticed and the destructor can join. A handler used with Serving::Concurrently may be called
 * on several threads at once.
 */
#include "tests/kit/LoopbackServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/kit/LoopbackClient.h"

namespace idq::kit {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The longest single wait for input or between trickled bytes before stopping_ is looked at again.
constexpr auto kPollTick = 50ms;
// How long a connection may sit idle before the server gives up on it.
constexpr auto kIdleLimit = 20s;
// A multiple of the filler period, so that every chunk starts the pattern afresh.
constexpr std::size_t kFillerChunk = 26 * 2520;

// Binds to port 0 and reads back what the kernel chose. The port is given up again on return, so
// it is only likely to be free; 0 means that none was found.
int freeLoopbackPort() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  close(probe);
  return port;
}

bool canConnect(int port) {
  const int probe = connectLoopback(port);
  if (probe < 0) return false;
  close(probe);
  return true;
}

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The length of a complete request at the front of the buffer, or 0 while it is incomplete.
std::size_t completeRequestLength(const std::string& buffer) {
  const std::size_t headEnd = buffer.find("\r\n\r\n");
  if (headEnd == std::string::npos) return 0;
  const std::size_t headLength = headEnd + 4;
  const std::string head = lowered(buffer.substr(0, headLength));
  std::size_t bodyLength = 0;
  const std::size_t field = head.find("\r\ncontent-length:");
  if (field != std::string::npos) {
    // 17 is the length of the text searched for; strtoull skips the spaces after it and stops at
    // the line's end.
    bodyLength = std::strtoull(head.c_str() + field + 17, nullptr, 10);
  }
  // With a head of 60 bytes and a body of 10, a buffer of 65 gives 0, and one of 75 gives 70,
  // leaving 5 bytes for the next request.
  return buffer.size() >= headLength + bodyLength ? headLength + bodyLength : 0;
}

}  // namespace

// Offsets 0 to 25 give 'a' to 'z' and 26 gives 'a' again, so a receiver can check any byte from
// its position alone.
char fillerByte(std::uint64_t offset) { return static_cast<char>('a' + offset % 26); }

TestCertificate::TestCertificate() {
  certificatePath_ = folder_.filePath("certificate.pem");
  keyPath_ = folder_.filePath("key.pem");
  ChildProcess openssl;
  int status = -1;
  made_ = openssl.start({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                         "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", keyPath_, "-out",
                         certificatePath_, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                         "subjectAltName=IP:127.0.0.1,DNS:localhost"},
                        {}, "", "") &&
          openssl.waitExit(20s, status) && status == 0;
}

TestCertificate::~TestCertificate() = default;

struct LoopbackServer::Tls {
  SSL_CTX* context = nullptr;
  // SSL_CTX_free accepts null, so a context that could not be made needs no check.
  ~Tls() { SSL_CTX_free(context); }
};

LoopbackServer::LoopbackServer(Handler handler, const TestCertificate* certificate, Family family,
                               Serving serving)
    : handler_(std::move(handler)), family_(family), serving_(serving) {
  if (certificate != nullptr) {
    // OpenSSL writes to the socket with write(): a client that has gone must not end the test.
    signal(SIGPIPE, SIG_IGN);
    tls_ = std::make_unique<Tls>();
    tls_->context = SSL_CTX_new(TLS_server_method());
    if (tls_->context == nullptr ||
        SSL_CTX_use_certificate_file(tls_->context, certificate->certificatePath().c_str(),
                                     SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(tls_->context, certificate->keyPath().c_str(),
                                    SSL_FILETYPE_PEM) != 1) {
      // Leaves the server without a listener or a thread; the destructor copes with both.
      return;
    }
  }
  const bool ipv6 = family == Family::Ipv6;
  listener_ = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sockaddr_in6 address6{};
  address6.sin6_family = AF_INET6;
  address6.sin6_addr = in6addr_loopback;
  auto* bound =
      ipv6 ? reinterpret_cast<sockaddr*>(&address6) : reinterpret_cast<sockaddr*>(&address);
  socklen_t size = ipv6 ? sizeof address6 : sizeof address;
  // The port in either address is 0, so the kernel picks one, and getsockname() writes it back
  // through the same pointer.
  if (bind(listener_, bound, size) != 0 || listen(listener_, 64) != 0 ||
      getsockname(listener_, bound, &size) != 0) {
    close(listener_);
    listener_ = -1;
    return;
  }
  port_ = ntohs(ipv6 ? address6.sin6_port : address.sin_port);
  // Comes last, because run() uses the listener and the TLS context set up above.
  thread_ = std::thread([this] { run(); });
}

LoopbackServer::~LoopbackServer() {
  // The order matters. The accepting thread is joined first, as it alone adds to
  // connectionThreads_; then the connections; and the listener is closed when nothing polls it any
  // more.
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  for (std::thread& connection : connectionThreads_) connection.join();
  if (listener_ >= 0) close(listener_);
}

std::string LoopbackServer::url(const std::string& path) const {
  // An IPv6 address needs brackets in a URL, to keep its colons apart from the one before the
  // port.
  const char* host = family_ == Family::Ipv6 ? "[::1]" : "127.0.0.1";
  return std::string(tls_ ? "https" : "http") + "://" + host + ":" + std::to_string(port_) + path;
}

void LoopbackServer::closeSilentConnections() {
  const std::lock_guard lock(mutex_);
  // Its serving thread sees the end and closes it.
  for (const int socket : silent_) shutdown(socket, SHUT_RDWR);
}

std::vector<std::string> LoopbackServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void LoopbackServer::run() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (poll(&waiting, 1, static_cast<int>(kPollTick.count())) <= 0) continue;
    // Close-on-exec keeps programs started by a test from inheriting the socket and holding the
    // connection open after it is closed here.
    const int socket = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) continue;
    // As services do: small TLS records (session tickets, then the answer) go out at once
    // rather than waiting for the client's delayed acknowledgement.
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ++connections_;
    {
      const std::lock_guard lock(mutex_);
      // Listed before it is served, so that it can also be shut down during the TLS handshake.
      silent_.push_back(socket);
    }
    // `socket` is captured by value, as the lambda may run on a thread that outlives this round of
    // the loop.
    const auto serveAndClose = [this, socket] {
      serve(socket);
      {
        // Out of the list before the number can stand for another socket.
        const std::lock_guard lock(mutex_);
        std::erase(silent_, socket);
      }
      close(socket);
    };
    if (serving_ == Serving::Concurrently) {
      connectionThreads_.emplace_back(serveAndClose);
    } else {
      // Other clients wait in the listen queue until this connection is finished.
      serveAndClose();
    }
  }
}

void LoopbackServer::serve(int socket) {
  SSL* ssl = nullptr;
  if (tls_) {
    ssl = SSL_new(tls_->context);
    // SSL_accept blocks in reads of its own; without this limit a client that says nothing would
    // hold up the thread, and the destructor joining it.
    timeval limit{5, 0};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    SSL_set_fd(ssl, socket);
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      return;
    }
  }
  // Gives bytes read, 0 when the peer closed or the server stops, -1 for nothing yet.
  const auto readSome = [&](char* buffer, int size) -> int {
    // Bytes that OpenSSL has already decrypted no longer make the socket readable, so polling for
    // them would only wait.
    if (ssl == nullptr || SSL_pending(ssl) == 0) {
      pollfd waiting{socket, POLLIN, 0};
      const int ready = poll(&waiting, 1, static_cast<int>(kPollTick.count()));
      if (ready == 0) return -1;
      if (ready < 0) return 0;
    }
    const int count = ssl != nullptr ? SSL_read(ssl, buffer, size)
                                     : static_cast<int>(recv(socket, buffer, size, 0));
    // An error and an orderly end both become 0, so callers have one case for a connection that is
    // over.
    return count > 0 ? count : 0;
  };
  const auto writeAll = [&](const char* data, std::size_t size) -> bool {
    while (size > 0) {
      // SSL_write takes an int, so large replies go out in pieces of at most 1 MiB.
      const int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 20));
      const int sent = ssl != nullptr ? SSL_write(ssl, data, chunk)
                                      : static_cast<int>(send(socket, data, chunk, MSG_NOSIGNAL));
      if (sent <= 0) return false;
      data += sent;
      size -= static_cast<std::size_t>(sent);
    }
    return true;
  };

  std::string buffer;
  auto idleSince = Clock::now();
  bool open = true;
  while (open && !stopping_) {
    // Looked at before reading more, since one read may have brought several requests.
    const std::size_t length = completeRequestLength(buffer);
    if (length == 0) {
      char chunk[16384];
      const int count = readSome(chunk, sizeof chunk);
      if (count == 0) break;
      if (count < 0) {
        // The idle time starts anew with received bytes and after a reply, so only a connection
        // with no traffic for the whole limit is dropped.
        if (Clock::now() - idleSince > kIdleLimit) break;
        continue;
      }
      buffer.append(chunk, static_cast<std::size_t>(count));
      idleSince = Clock::now();
      continue;
    }
    const std::string request = buffer.substr(0, length);
    buffer.erase(0, length);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
      // With one complete request in, the connection no longer counts as silent, and
      // closeSilentConnections() leaves it alone.
      std::erase(silent_, socket);
    }
    // Called without the lock, so a handler may wait for the test or call requests() without a
    // deadlock.
    const Reply reply = handler_(request);
    if (reply.then == Reply::Then::Hold) {
      // Says what it has, then nothing more; waits for the client to give up or the server to
      // stop.
      if (!writeAll(reply.bytes.data(), reply.bytes.size())) break;
      char chunk[1024];
      // Whatever the client sends is thrown away. -1 means nothing yet and keeps the loop going;
      // the idle limit does not apply here.
      while (!stopping_ && readSome(chunk, sizeof chunk) != 0) {
      }
      break;
    }
    open = writeAll(reply.bytes.data(), reply.bytes.size());
    if (reply.then == Reply::Then::Trickle) {
      // One filler byte goes out after each second: fillerBytes of 3 sends a, b and c over about
      // three seconds, then the connection ends. The second is slept in ticks so that a stop does
      // not wait for it.
      for (std::uint64_t i = 0; open && i < reply.fillerBytes && !stopping_; ++i) {
        const auto due = Clock::now() + 1s;
        while (!stopping_ && Clock::now() < due) std::this_thread::sleep_for(kPollTick);
        const char byte = fillerByte(i);
        open = !stopping_ && writeAll(&byte, 1);
      }
      break;
    }
    if (open && reply.fillerBytes > 0) {
      // Built on first use and then shared by the connections; C++ makes this initialization
      // happen once even when threads race for it.
      static const std::string filler = [] {
        std::string bytes(kFillerChunk, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = fillerByte(i);
        return bytes;
      }();
      std::uint64_t left = reply.fillerBytes;
      while (open && left > 0 && !stopping_) {
        // 100000 bytes go out as 65520 and 34480. As 65520 is a multiple of 26, the second piece
        // goes on exactly where fillerByte() would.
        const std::size_t chunk =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, filler.size()));
        open = writeAll(filler.data(), chunk);
        left -= chunk;
      }
    }
    if (reply.then == Reply::Then::Close) open = false;
    idleSince = Clock::now();
  }
  if (ssl != nullptr) {
    // Sends TLS's own end mark, which lets the client tell a finished answer from a cut one.
    // SSL_free does not close a socket given by SSL_set_fd, so the caller still does.
    SSL_shutdown(ssl);
    SSL_free(ssl);
  } else {
    // Ends the sending side only; run()'s lambda closes the socket itself.
    shutdown(socket, SHUT_WR);
  }
}

std::string trustCopyOf(const TestCertificate& certificate) {
  if (!certificate.made()) return {};
  const std::string copy = certificate.certificatePath() + ".copy";
  std::error_code failed;
  std::filesystem::copy_file(certificate.certificatePath(), copy,
                             std::filesystem::copy_options::overwrite_existing, failed);
  // This changes the environment of the whole process, which programs started later through
  // ChildProcess inherit. The copy lies beside the certificate in its temporary folder, so the
  // certificate must live as long as the copy is used.
  if (failed || setenv("CURL_CA_BUNDLE", copy.c_str(), 1) != 0) return {};
  return copy;
}

Reply okReply(const std::string& body, const std::string& extraHeaderLines) {
  Reply reply;
  // The length counts `body` alone: "hi" gives 2, and filler bytes added to the reply are not
  // included. The extra lines are inserted as they are, so each must bring its own line break.
  reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
                extraHeaderLines + "Connection: close\r\n\r\n" + body;
  return reply;
}

TinyProxy::TinyProxy() {
  // Another process may take a probed port before the proxy binds it, so try a few.
  for (int attempt = 0; attempt < 5 && !running_; ++attempt) {
    port_ = freeLoopbackPort();
    const std::string configuration = folder_.filePath("tinyproxy.conf");
    {
      // The inner scope closes the stream, so the file is complete before the proxy reads it.
      std::ofstream out(configuration);
      out << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 8\n"
          << "LogLevel Critical\nAllow 127.0.0.1\n";
    }
    // If the program cannot be started at all, another port would not help, so there is no further
    // attempt.
    if (!process_.start({"tinyproxy", "-d", "-c", configuration}, {}, "", "")) return;
    const auto deadline = Clock::now() + 10s;
    // Also ends as soon as the proxy exits, as it may when its port is taken, rather than waiting
    // out the ten seconds.
    while (Clock::now() < deadline && process_.running()) {
      if (canConnect(port_)) {
        running_ = true;
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    // Ends a proxy that runs without answering before the next attempt rewrites its configuration;
    // one that has already exited needs nothing.
    if (!running_) process_.stop();
  }
}

std::string TinyProxy::address() const { return "127.0.0.1:" + std::to_string(port_); }

}  // namespace idq::kit
