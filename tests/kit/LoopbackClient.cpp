#include "tests/kit/LoopbackClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace idq::kit {

using Clock = std::chrono::steady_clock;

namespace {

sockaddr_in loopbackAddress(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Ports and addresses travel in network byte order, hence htons and htonl.
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

int connectWith(int port, int flags) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
  if (fd < 0) return -1;
  const sockaddr_in address = loopbackAddress(port);
  // EINPROGRESS is the normal outcome of a non-blocking connect; for a blocking one it would count
  // as a failure like the rest.
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
      !((flags & SOCK_NONBLOCK) != 0 && errno == EINPROGRESS)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int connectLoopback(int port) { return connectWith(port, 0); }

int startConnectLoopback(int port) { return connectWith(port, SOCK_NONBLOCK); }

int listenLoopback(int backlog, int& port) {
  port = -1;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Port 0 lets the kernel choose; getsockname() below then writes the chosen port over it in the
  // same structure.
  sockaddr_in address = loopbackAddress(0);
  socklen_t size = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, backlog) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

LoopbackClient::LoopbackClient(int port, std::chrono::milliseconds deadline) : deadline_(deadline) {
  fd_ = connectLoopback(port);
  if (fd_ < 0) return;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(deadline);
  // timeval wants whole seconds and the rest in microseconds: 1500 ms becomes 1 and 500000. The
  // deadline must be above zero, as a zero timeval means no timeout.
  const timeval limit{
      seconds.count(),
      std::chrono::duration_cast<std::chrono::microseconds>(deadline - seconds).count()};
  setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

LoopbackClient::~LoopbackClient() {
  if (fd_ >= 0) close(fd_);
}

// The source is left with -1, so its destructor closes nothing.
LoopbackClient::LoopbackClient(LoopbackClient&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), deadline_(other.deadline_) {}

// Swapping hands the old socket to `other`, whose destructor closes it; for a temporary that is at
// the end of the assignment.
LoopbackClient& LoopbackClient::operator=(LoopbackClient&& other) noexcept {
  std::swap(fd_, other.fd_);
  std::swap(deadline_, other.deadline_);
  return *this;
}

bool LoopbackClient::hasInput() const {
  // poll skips a negative descriptor, so a client that did not connect has no input.
  pollfd ready{fd_, POLLIN, 0};
  return poll(&ready, 1, 0) > 0;
}

bool LoopbackClient::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
    // end the process. A call may take only part of the bytes, hence the loop.
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::string LoopbackClient::receiveAll() {
  std::string received;
  // Fixed once for the whole read, so a server that sends a little at a time cannot stretch it.
  const auto end = Clock::now() + deadline_;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) break;
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    const ssize_t count = recv(fd_, buffer, sizeof buffer, 0);
    if (count <= 0) break;
    received.append(buffer, static_cast<std::size_t>(count));
  }
  return received;
}

std::string LoopbackClient::receiveAnswer() {
  std::string received;
  // npos stands for a length not yet known and keeps the loop going until the head is complete.
  std::size_t whole = std::string::npos;
  const auto end = Clock::now() + deadline_;
  while (received.size() < whole) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) break;
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    const ssize_t count = recv(fd_, buffer, sizeof buffer, 0);
    if (count <= 0) break;
    received.append(buffer, static_cast<std::size_t>(count));
    const std::size_t headEnd = received.find("\r\n\r\n");
    // Goes on reading once the length is known, or while the head is still incomplete.
    if (whole != std::string::npos || headEnd == std::string::npos) continue;
    std::string head = received.substr(0, headEnd);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The head was lowered, so any spelling of the name matches, and the leading line break ties
    // it to the start of a line. The text searched for is 17 characters long, which is the offset
    // used below.
    const std::size_t field = head.find("\r\ncontent-length:");
    // A head of 40 bytes before its blank line with a length of 5 makes 40 + 4 + 5 = 49. Without
    // the field the answer ends with its head.
    whole =
        headEnd + 4 +
        (field == std::string::npos ? 0 : std::strtoull(head.c_str() + field + 17, nullptr, 10));
  }
  return received;
}

std::string exchange(int port, const std::string& request, std::chrono::milliseconds deadline) {
  LoopbackClient client(port, deadline);
  if (!client.connected() || !client.send(request)) return {};
  // Reads until the server closes, so a server that keeps the connection open makes this last the
  // whole deadline.
  return client.receiveAll();
}

SilentClients::SilentClients(int port, int count, std::chrono::milliseconds deadline)
    : port_(port), deadline_(deadline) {
  for (int i = 0; i < count; ++i) {
    clients_.emplace_back(port, deadline);
    if (!clients_.back().connected()) connected_ = false;
  }
  // Started after all clients are in place, because from here on the thread alone reads and
  // changes clients_.
  thread_ = std::thread([this] { reconnect(); });
}

SilentClients::~SilentClients() {
  done_ = true;
  thread_.join();
}

void SilentClients::reconnect() {
  const auto end = Clock::now() + 3 * deadline_;
  std::vector<pollfd> ready;
  while (!done_ && Clock::now() < end) {
    ready.clear();
    for (const LoopbackClient& client : clients_) ready.push_back({client.fd(), POLLIN, 0});
    // The short timeout brings the loop back to look at done_.
    if (poll(ready.data(), ready.size(), 20) <= 0) continue;
    for (std::size_t i = 0; i < ready.size(); ++i) {
      // These clients ask for nothing, so any event is taken as having been dropped.
      if (ready[i].revents == 0) continue;
      // The assignment swaps, so the temporary takes the dropped socket and closes it. If the new
      // connection fails, its descriptor is -1, which poll skips: that client is not tried again.
      clients_[i] = LoopbackClient(port_, deadline_);
      if (!clients_[i].connected()) connected_ = false;
      ++reconnects_;
    }
  }
}

}  // namespace idq::kit
