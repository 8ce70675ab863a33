#include "web/detail/ConnectAhead.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <mutex>
#include <utility>

#include "web/Url.h"
#include "web/detail/SharePool.h"

namespace idq::detail {
namespace {

using Clock = std::chrono::steady_clock;

// A service that drops idle connections is connected to again no sooner than this.
constexpr auto kAheadInterval = std::chrono::seconds(10);
// How long one wait for a connect under way lasts before the cancel is looked at again.
constexpr int kWaitSliceMs = 50;

// The one owner of a socket descriptor.
class Socket {
 public:
  Socket() = default;
  Socket(int descriptor, int family) : descriptor_(descriptor), family_(family) {}
  ~Socket() { reset(); }
  Socket(Socket&& other) noexcept
      : descriptor_(std::exchange(other.descriptor_, -1)), family_(other.family_) {}
  Socket& operator=(Socket&& other) noexcept {
    if (this != &other) {
      reset();
      descriptor_ = std::exchange(other.descriptor_, -1);
      family_ = other.family_;
    }
    return *this;
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  [[nodiscard]] bool valid() const { return descriptor_ >= 0; }
  [[nodiscard]] int get() const { return descriptor_; }
  [[nodiscard]] int family() const { return family_; }
  int release() { return std::exchange(descriptor_, -1); }
  void reset() {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = -1;
  }

 private:
  int descriptor_ = -1;
  int family_ = AF_UNSPEC;
};

enum class Standing { Connecting, Open, Closed };

// How a socket connected ahead stands, found without calling connect() on it again: libcurl
// 7.88 calls connect() even on a socket it is told is connected, and that call succeeds only
// while the end of the non-blocking connect has not yet been asked for (Linux answers the first
// connect() after it with 0, later ones with EISCONN).
Standing standingOf(int socket) {
  pollfd waiting{socket, POLLIN | POLLOUT, 0};
  if (poll(&waiting, 1, 0) < 0) return Standing::Closed;
  if ((waiting.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return Standing::Closed;
  if ((waiting.revents & POLLOUT) == 0) return Standing::Connecting;
  int error = 0;
  socklen_t size = sizeof error;
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
    return Standing::Closed;
  }
  if ((waiting.revents & POLLIN) == 0) return Standing::Open;
  // Readable before anything was asked: the peer closed it, or spoke out of turn.
  char byte = 0;
  const ssize_t peeked = recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Standing::Open
                                                                 : Standing::Closed;
}

// As libcurl decides whether to ask the resolver for IPv6 addresses too.
bool ipv6Works() {
  static const bool works = [] {
    const int probe = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    close(probe);
    return true;
  }();
  return works;
}

// The address as libcurl takes it in a resolve entry: IPv6 in brackets; empty when the host
// was already an address, which libcurl looks up in no resolver.
std::string numericAddressOf(const std::string& host, const addrinfo& address) {
  addrinfo hints{};
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* literal = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &literal) == 0) {
    freeaddrinfo(literal);
    return {};
  }
  char text[NI_MAXHOST] = {};
  if (getnameinfo(address.ai_addr, address.ai_addrlen, text, sizeof text, nullptr, 0,
                  NI_NUMERICHOST) != 0) {
    return {};
  }
  return address.ai_family == AF_INET6 ? "[" + std::string(text) + "]" : std::string(text);
}

// A non-blocking, close-on-exec socket whose connect to the key's place is under way: the
// first address of the name that does not fail at once. Invalid when none will do; `numeric`
// is the address it goes to, when the host is a name.
Socket connectTo(const ConnectionKey& key, std::string& numeric) {
  std::string name = key.host;
  if (name.size() > 2 && name.front() == '[') name = name.substr(1, name.size() - 2);
  addrinfo hints{};
  hints.ai_family = ipv6Works() ? AF_UNSPEC : AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name.c_str(), std::to_string(key.port).c_str(), &hints, &found) != 0) return {};
  Socket connecting;
  for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
    Socket made(socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                       address->ai_protocol),
                address->ai_family);
    if (!made.valid()) continue;
    // A connect that ends at once has been asked for already, and libcurl's second connect()
    // would fail on it; it never ends at once over TCP on Linux.
    if (connect(made.get(), address->ai_addr, address->ai_addrlen) != 0 && errno == EINPROGRESS) {
      connecting = std::move(made);
      numeric = numericAddressOf(name, *address);
      break;
    }
  }
  freeaddrinfo(found);
  return connecting;
}

// The connection made ahead, one for the whole process, and when it was started.
struct Ahead {
  std::mutex mutex;
  ConnectionKey key;
  Socket socket;
  // Where the socket goes, for a host that is a name.
  std::string address;
  bool started = false;
  Clock::time_point startedAt;
};

Ahead& ahead() {
  static Ahead instance;
  return instance;
}

}  // namespace

std::string AddressAhead(const ConnectionKey& key) {
  Ahead& state = ahead();
  const std::lock_guard lock(state.mutex);
  if (!state.socket.valid() || !(state.key == key)) return {};
  return state.address;
}

ConnectionKey ConnectionKeyOf(bool secure, const Text& host, int port) {
  ConnectionKey key;
  if (!IsPlainHost(host) || port < 0 || port > 65535) return key;
  key.secure = secure;
  key.host = std::string(host.view());
  key.port = port != 0 ? port : (secure ? 443 : 80);
  return key;
}

bool StartConnectionAhead(const ConnectionKey& key) {
  if (key.host.empty()) return false;
  Ahead& state = ahead();
  {
    const std::lock_guard lock(state.mutex);
    if (state.key == key && state.socket.valid()) {
      if (standingOf(state.socket.get()) != Standing::Closed) return false;
      state.socket.reset();
    }
    if (state.started && state.key == key && Clock::now() - state.startedAt < kAheadInterval) {
      return false;
    }
    if (HasKeptConnection(key)) return false;
    state.socket.reset();
    state.key = key;
    state.started = true;
    state.startedAt = Clock::now();
  }
  // The name is looked up outside the lock: a transfer's ask for the socket never waits on it.
  std::string numeric;
  Socket connecting = connectTo(key, numeric);
  if (!connecting.valid()) return false;
  const std::lock_guard lock(state.mutex);
  if (!(state.key == key)) return false;
  state.socket = std::move(connecting);
  state.address = std::move(numeric);
  return true;
}

int TakeConnectionAhead(const ConnectionKey& key, int family, Clock::time_point deadline,
                        const std::function<bool()>& givenUp) {
  if (key.host.empty()) return -1;
  Socket taken;
  {
    Ahead& state = ahead();
    const std::lock_guard lock(state.mutex);
    if (!state.socket.valid() || !(state.key == key) || state.socket.family() != family) return -1;
    taken = std::move(state.socket);
  }
  Standing standing = standingOf(taken.get());
  while (standing == Standing::Connecting) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || givenUp()) return -1;
    pollfd waiting{taken.get(), POLLOUT, 0};
    static_cast<void>(poll(&waiting, 1, static_cast<int>(std::min<long long>(left, kWaitSliceMs))));
    standing = standingOf(taken.get());
  }
  return standing == Standing::Open ? taken.release() : -1;
}

}  // namespace idq::detail
