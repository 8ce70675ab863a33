#include "bench/link/LatencyLink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace idq::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Past this many bytes held in one direction it stops reading that side, as a full window
// would.
constexpr std::size_t kMostHeld = 1 << 20;
constexpr std::size_t kReadSize = 64 * 1024;

// Bytes that arrived together, to go on at `due`; empty bytes stand for the end of the stream.
struct Held {
  Clock::time_point due;
  std::string bytes;
  bool end = false;
};

// One way of one connection: what has been read from `from` and waits to be written to `to`.
struct Direction {
  Direction(int* source, int* destination) : from(source), to(destination) {}

  int* from;
  int* to;
  std::deque<Held> held;
  std::size_t heldBytes = 0;
  // Written of the first held piece.
  std::size_t written = 0;
  bool readEnded = false;
  bool endDelivered = false;
  bool blocked = false;

  [[nodiscard]] bool wantsToRead() const { return !readEnded && heldBytes < kMostHeld; }
};

struct Connection {
  Connection() : up{&client, &target}, down{&target, &client} {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int client = -1;
  int target = -1;
  Clock::time_point opened;
  bool connecting = false;
  bool connected = false;
  bool failed = false;
  Direction up;
  Direction down;
};

void closeIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

class LatencyLink::Relay {
 public:
  Relay(int targetPort, std::chrono::milliseconds oneWay)
      : targetPort_(targetPort), oneWay_(oneWay) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (listener_ < 0 || wake_ < 0 ||
        bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener_, 128) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
  }

  ~Relay() {
    stopping_ = true;
    if (wake_ >= 0) eventfd_write(wake_, 1);
    if (thread_.joinable()) thread_.join();
    for (Connection& connection : connections_) {
      closeIfOpen(connection.client);
      closeIfOpen(connection.target);
    }
    closeIfOpen(listener_);
    closeIfOpen(wake_);
  }
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] int connectionCount() const { return accepted_.load(); }

 private:
  void run() {
    std::vector<pollfd> watched;
    std::vector<Connection*> owners;
    while (!stopping_) {
      const Clock::time_point now = Clock::now();
      for (Connection& connection : connections_) advance(connection, now);
      connections_.remove_if([](Connection& connection) {
        const bool done =
            connection.failed || (connection.up.endDelivered && connection.down.endDelivered);
        if (done) {
          closeIfOpen(connection.client);
          closeIfOpen(connection.target);
        }
        return done;
      });

      watched.assign({{listener_, POLLIN, 0}, {wake_, POLLIN, 0}});
      owners.assign(2, nullptr);
      std::optional<Clock::time_point> next;
      const auto soonest = [&next](Clock::time_point when) {
        if (!next || when < *next) next = when;
      };
      for (Connection& connection : connections_) {
        short clientEvents = 0;
        short targetEvents = 0;
        if (connection.up.wantsToRead()) clientEvents |= POLLIN;
        if (connection.down.blocked) clientEvents |= POLLOUT;
        if (connection.connecting) targetEvents |= POLLOUT;
        if (connection.connected) {
          if (connection.down.wantsToRead()) targetEvents |= POLLIN;
          if (connection.up.blocked) targetEvents |= POLLOUT;
        }
        if (!connection.connecting && !connection.connected) soonest(connectAt(connection));
        for (const Direction* direction : {&connection.up, &connection.down}) {
          if (connection.connected && !direction->held.empty() && !direction->blocked) {
            soonest(direction->held.front().due);
          }
        }
        // A socket with nothing to wait for is left out: its hang-up would wake the loop
        // again and again until its held bytes are due.
        watched.push_back({clientEvents == 0 ? -1 : connection.client, clientEvents, 0});
        owners.push_back(&connection);
        watched.push_back({targetEvents == 0 ? -1 : connection.target, targetEvents, 0});
        owners.push_back(&connection);
      }
      timespec timeout{};
      if (next) {
        const auto left = std::max(Clock::duration::zero(), *next - Clock::now());
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        timeout.tv_sec = seconds.count();
        timeout.tv_nsec = std::chrono::nanoseconds(left - seconds).count();
      }
      if (ppoll(watched.data(), watched.size(), next ? &timeout : nullptr, nullptr) < 0 &&
          errno != EINTR) {
        return;
      }

      if (watched[0].revents != 0) acceptAll();
      for (std::size_t at = 2; at < watched.size(); ++at) {
        if (watched[at].revents == 0) continue;
        Connection& connection = *owners[at];
        const bool isClient = watched[at].fd == connection.client;
        if (!isClient && connection.connecting) {
          finishConnect(connection);
          continue;
        }
        // A hang-up or an error lets the next write find out what became of the peer.
        if ((watched[at].revents & (POLLOUT | POLLHUP | POLLERR)) != 0) {
          (isClient ? connection.down : connection.up).blocked = false;
        }
        if ((watched[at].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
          readFrom(connection, isClient ? connection.up : connection.down);
        }
      }
    }
  }

  // The target sees the connection open one way after the client opened it.
  [[nodiscard]] Clock::time_point connectAt(const Connection& connection) const {
    return connection.opened + oneWay_;
  }

  void acceptAll() {
    while (true) {
      const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (client < 0) return;
      const int noDelay = 1;
      setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
      Connection& connection = connections_.emplace_back();
      connection.client = client;
      connection.opened = Clock::now();
      ++accepted_;
    }
  }

  void startConnect(Connection& connection) {
    connection.target = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (connection.target < 0) {
      connection.failed = true;
      return;
    }
    const int noDelay = 1;
    setsockopt(connection.target, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(targetPort_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(connection.target, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      connection.connected = true;
    } else if (errno == EINPROGRESS) {
      connection.connecting = true;
    } else {
      connection.failed = true;
    }
  }

  static void finishConnect(Connection& connection) {
    int error = 0;
    socklen_t size = sizeof error;
    connection.connecting = false;
    if (getsockopt(connection.target, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
      connection.failed = true;
      return;
    }
    connection.connected = true;
  }

  void readFrom(Connection& connection, Direction& direction) {
    if (!direction.wantsToRead()) return;
    // What the client sends before its handshake would be done leaves when it is.
    const Clock::time_point now = Clock::now();
    const Clock::time_point leaves =
        &direction == &connection.up ? std::max(now, connection.opened + 2 * oneWay_) : now;
    std::string buffer(kReadSize, '\0');
    const ssize_t count = recv(*direction.from, buffer.data(), buffer.size(), 0);
    if (count < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) connection.failed = true;
      return;
    }
    if (count == 0) {
      direction.readEnded = true;
      direction.held.push_back({leaves + oneWay_, {}, true});
      return;
    }
    buffer.resize(static_cast<std::size_t>(count));
    direction.heldBytes += buffer.size();
    direction.held.push_back({leaves + oneWay_, std::move(buffer), false});
  }

  // Opens the target connection when its time has come and writes what is due each way.
  void advance(Connection& connection, Clock::time_point now) {
    if (connection.failed) return;
    if (!connection.connecting && !connection.connected && now >= connectAt(connection)) {
      startConnect(connection);
    }
    if (!connection.connected) return;
    for (Direction* direction : {&connection.up, &connection.down}) {
      writeDue(connection, *direction, now);
    }
  }

  static void writeDue(Connection& connection, Direction& direction, Clock::time_point now) {
    while (!direction.blocked && !direction.held.empty() && direction.held.front().due <= now) {
      Held& first = direction.held.front();
      if (first.end) {
        shutdown(*direction.to, SHUT_WR);
        direction.endDelivered = true;
        direction.held.pop_front();
        continue;
      }
      const ssize_t sent = send(*direction.to, first.bytes.data() + direction.written,
                                first.bytes.size() - direction.written, MSG_NOSIGNAL);
      if (sent < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          direction.blocked = true;
        } else if (errno != EINTR) {
          connection.failed = true;
          return;
        }
        continue;
      }
      direction.written += static_cast<std::size_t>(sent);
      if (direction.written == first.bytes.size()) {
        direction.heldBytes -= first.bytes.size();
        direction.written = 0;
        direction.held.pop_front();
      }
    }
  }

  int targetPort_;
  std::chrono::milliseconds oneWay_;
  int listener_ = -1;
  int wake_ = -1;
  int port_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  // Used by the relay's thread alone; a list, so that a connection never moves.
  std::list<Connection> connections_;
  std::thread thread_;
};

LatencyLink::LatencyLink(int targetPort, std::chrono::milliseconds oneWay)
    : oneWay_(oneWay), relay_(std::make_unique<Relay>(targetPort, oneWay)) {}

LatencyLink::~LatencyLink() = default;

int LatencyLink::port() const { return relay_->port(); }

int LatencyLink::connectionCount() const { return relay_->connectionCount(); }

}  // namespace idq::bench
