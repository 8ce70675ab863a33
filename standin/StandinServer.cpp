#include "standin/StandinServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "text/Ascii.h"

namespace idq {
namespace {

using Clock = std::chrono::steady_clock;

// Enough for a demo with a few clients at once, and more than the test's twenty slow ones.
constexpr std::size_t kWorkers = 32;
// The whole request head must arrive within this, and the whole answer leave within it.
constexpr auto kRequestTime = std::chrono::seconds(3);
constexpr auto kAnswerTime = std::chrono::seconds(3);
// After the answer, how long unread input may still come in before the close.
constexpr auto kLingerTime = std::chrono::seconds(1);
constexpr std::size_t kMostHeadBytes = 16 * 1024;

// Waits until the socket is ready for the events or the deadline passes.
bool waitReady(int socket, short events, Clock::time_point deadline) {
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd entry{socket, events, 0};
    const int result = poll(&entry, 1, static_cast<int>(left));
    if (result > 0) return true;
    if (result == 0 || errno != EINTR) return false;
  }
}

// The request head up to and without its blank line; empty when it does not come in time.
std::string readHead(int socket) {
  const Clock::time_point deadline = Clock::now() + kRequestTime;
  std::string head;
  while (head.size() <= kMostHeadBytes) {
    if (!waitReady(socket, POLLIN, deadline)) return {};
    char buffer[4096];
    const ssize_t count = recv(socket, buffer, sizeof buffer, 0);
    if (count <= 0) return {};
    head.append(buffer, static_cast<std::size_t>(count));
    const auto end = head.find("\r\n\r\n");
    if (end != std::string::npos) return head.substr(0, end + 2);
  }
  return {};
}

bool sendAll(int socket, std::string_view bytes) {
  const Clock::time_point deadline = Clock::now() + kAnswerTime;
  while (!bytes.empty()) {
    if (!waitReady(socket, POLLOUT, deadline)) return false;
    const ssize_t sent = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Reads what the client still sends until it closes, so that the close does not reset the
// connection under an answer it has not read yet.
void drain(int socket) {
  shutdown(socket, SHUT_WR);
  const Clock::time_point deadline = Clock::now() + kLingerTime;
  char buffer[4096];
  while (waitReady(socket, POLLIN, deadline) && recv(socket, buffer, sizeof buffer, 0) > 0) {
  }
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

enum class PlusSign { Kept, Space };

// %XX escapes become their bytes; a "%" without two hex digits after it stays as it is.
std::string percentDecoded(std::string_view text, PlusSign plus) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '%' && at + 2 < text.size() && hexValue(text[at + 1]) >= 0 &&
        hexValue(text[at + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[at + 1]) * 16 + hexValue(text[at + 2]));
      at += 2;
    } else {
      out += c == '+' && plus == PlusSign::Space ? ' ' : c;
    }
  }
  return out;
}

// The decoded value of the first query parameter with the name, or empty.
std::string queryValue(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const auto end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    const auto equals = pair.find('=');
    if (percentDecoded(pair.substr(0, equals), PlusSign::Space) == name) {
      return equals == std::string_view::npos
                 ? std::string()
                 : percentDecoded(pair.substr(equals + 1), PlusSign::Space);
    }
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
  }
  return {};
}

// The value of the first header line with the name (any case), or empty.
std::string_view headerValue(std::string_view head, std::string_view name) {
  for (auto at = head.find("\r\n"); at != std::string_view::npos;) {
    const auto start = at + 2;
    const auto end = head.find("\r\n", start);
    const std::string_view line = head.substr(start, end - start);
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && ascii::equalsIgnoringCase(line.substr(0, colon), name))
      return ascii::trimSpaceAndTab(line.substr(colon + 1));
    at = end;
  }
  return {};
}

const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    default:
      return "Not Found";
  }
}

}  // namespace

StandinServer::~StandinServer() {
  stop();
  if (listener_ >= 0) close(listener_);
}

int StandinServer::listen(int port) {
  if (listener_ >= 0 || port < 0 || port > 65535) return -1;
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return -1;
  const int on = 1;
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(socket, SOMAXCONN) != 0 ||
      getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(socket);
    return -1;
  }
  listener_ = socket;
  return ntohs(address.sin_port);
}

bool StandinServer::serve() {
  if (listener_ < 0) return false;
  std::vector<std::thread> workers;
  for (std::size_t i = 0; i < kWorkers; ++i) workers.emplace_back([this] { work(); });
  while (true) {
    const int socket = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    std::unique_lock lock(mutex_);
    if (stopping_) {
      if (socket >= 0) close(socket);
      break;
    }
    if (socket < 0) {
      lock.unlock();
      // Out of descriptors, most likely: give the workers a moment to free some.
      if (errno != EINTR && errno != ECONNABORTED)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    // Beyond what the workers can take, a connection is closed rather than left waiting.
    if (waiting_.size() < idle_) {
      waiting_.push_back(socket);
      ready_.notify_one();
    } else {
      close(socket);
    }
  }
  for (std::thread& worker : workers) worker.join();
  return true;
}

void StandinServer::stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  // Wakes the accept call; the socket itself stays open until the destructor.
  if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);
}

void StandinServer::work() {
  std::unique_lock lock(mutex_);
  while (true) {
    ++idle_;
    ready_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    --idle_;
    if (waiting_.empty()) return;
    const int socket = waiting_.front();
    waiting_.pop_front();
    lock.unlock();
    serveConnection(socket);
    close(socket);
    lock.lock();
  }
}

void StandinServer::serveConnection(int socket) const {
  const std::string head = readHead(socket);
  if (head.empty()) return;
  const std::string_view requestLine = std::string_view(head).substr(0, head.find("\r\n"));
  const auto firstSpace = requestLine.find(' ');
  const auto lastSpace = requestLine.rfind(' ');
  const std::string_view method = requestLine.substr(0, firstSpace);
  const std::string_view target =
      firstSpace == lastSpace ? std::string_view()
                              : requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
  const std::string_view version =
      firstSpace == lastSpace ? std::string_view() : requestLine.substr(lastSpace + 1);

  StandinAnswer answer{404, "text/plain; charset=utf-8", ""};
  bool lookup = false;
  if (target.empty() || version.substr(0, 7) != "HTTP/1.") {
    answer.status = 400;
  } else {
    const auto question = target.find('?');
    const std::string path = percentDecoded(target.substr(0, question), PlusSign::Kept);
    if ((method == "GET" || method == "HEAD") && path == "/IDcard") {
      if (delay_.count() > 0) std::this_thread::sleep_for(delay_);
      const std::string_view query =
          question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
      answer = service_.answer(headerValue(head, "Authorization"), queryValue(query, "cardno"));
      lookup = true;
    }
  }
  std::string bytes = "HTTP/1.1 " + std::to_string(answer.status) + " " + reason(answer.status) +
                      "\r\nContent-Type: " + answer.contentType +
                      "\r\nContent-Length: " + std::to_string(answer.body.size()) +
                      "\r\nConnection: close\r\n\r\n";
  if (method != "HEAD") bytes += answer.body;
  const bool sent = sendAll(socket, bytes);
  if (lookup && lookupAnswered_) lookupAnswered_();
  if (sent) drain(socket);
}

}  // namespace idq
