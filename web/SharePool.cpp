#include "web/detail/SharePool.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>
#include <vector>

namespace idq::detail {

// One share with a lock for each kind of data it holds.
struct Share {
  CURLSH* handle = nullptr;
  // The connections its transfers left: local port, socket and where it goes.
  struct KeptSocket {
    int port = -1;
    curl_socket_t socket = CURL_SOCKET_BAD;
    ConnectionKey key;
  };
  std::vector<KeptSocket> sockets;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Share*>(user)->locks.at(static_cast<std::size_t>(data)).lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Share*>(user)->locks.at(static_cast<std::size_t>(data)).unlock();
  }
};

namespace {

constexpr std::size_t kDefaultIdleShares = 8;
constexpr int kMostIdleShares = 64;

class SharePool {
 public:
  // Never freed: closing kept connections while the process ends would race with TLS clean-up.
  static SharePool& instance() {
    static auto* pool = new SharePool;
    return *pool;
  }

  Share* take() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!idle_.empty()) {
        Share* share = idle_.back();
        idle_.pop_back();
        return share;
      }
    }
    return make();
  }

  void give(Share* share) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (idle_.size() < limit_) {
        idle_.push_back(share);
        return;
      }
    }
    drop(share);
  }

  // Whether any idle share answers yes; the shares are not in use meanwhile.
  template <typename Check>
  bool anyIdle(const Check& check) {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(idle_.begin(), idle_.end(), [&](Share* share) { return check(*share); });
  }

  void setLimit(std::size_t limit) {
    std::vector<Share*> dropped;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      limit_ = limit;
      // The oldest idle shares go first; the latest are the likeliest to hold live connections.
      const std::size_t excess = idle_.size() > limit ? idle_.size() - limit : 0;
      dropped.assign(idle_.begin(), idle_.begin() + static_cast<std::ptrdiff_t>(excess));
      idle_.erase(idle_.begin(), idle_.begin() + static_cast<std::ptrdiff_t>(excess));
    }
    for (Share* share : dropped) drop(share);
  }

 private:
  static Share* make() {
    auto* share = new Share;
    share->handle = curl_share_init();
    bool ok = share->handle != nullptr;
    const auto set = [&](CURLSHoption option, auto value) {
      if (ok) ok = curl_share_setopt(share->handle, option, value) == CURLSHE_OK;
    };
    set(CURLSHOPT_LOCKFUNC, &Share::lock);
    set(CURLSHOPT_UNLOCKFUNC, &Share::unlock);
    set(CURLSHOPT_USERDATA, static_cast<void*>(share));
    // Never cookies: they stay in the texts each caller passes.
    set(CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    set(CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    set(CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    if (!ok) {
      if (share->handle != nullptr) curl_share_cleanup(share->handle);
      delete share;
      return nullptr;
    }
    return share;
  }

  // Its connections are closed outside the pool's lock.
  static void drop(Share* share) {
    curl_share_cleanup(share->handle);
    delete share;
  }

  std::mutex mutex_;
  std::vector<Share*> idle_;
  std::size_t limit_ = kDefaultIdleShares;
};

}  // namespace

void SetIdleShareLimit(int count) {
  SharePool::instance().setLimit(static_cast<std::size_t>(std::clamp(count, 0, kMostIdleShares)));
}

ShareLease::ShareLease() : share_(SharePool::instance().take()) {}

ShareLease::~ShareLease() {
  if (share_ != nullptr) SharePool::instance().give(share_);
}

namespace {

int localPortOfSocket(curl_socket_t socket) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) return -1;
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
  }
  return -1;
}

// Whether the socket noted from this local port is still that connection and has received
// nothing unasked, its peer's close included.
bool standsQuiet(const Share::KeptSocket& kept) {
  if (localPortOfSocket(kept.socket) != kept.port) return false;
  pollfd waiting{kept.socket, POLLIN, 0};
  return poll(&waiting, 1, 0) == 0;
}

}  // namespace

bool HasKeptConnection(const ConnectionKey& key) {
  if (key.host.empty()) return false;
  return SharePool::instance().anyIdle([&](const Share& share) {
    return std::any_of(share.sockets.begin(), share.sockets.end(),
                       [&](const auto& kept) { return kept.key == key && standsQuiet(kept); });
  });
}

void ShareLease::noteConnection(CURL* finished, const ConnectionKey& key) {
  if (share_ == nullptr) return;
  curl_socket_t socket = CURL_SOCKET_BAD;
  if (curl_easy_getinfo(finished, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK ||
      socket == CURL_SOCKET_BAD) {
    return;
  }
  const int port = localPortOfSocket(socket);
  if (port < 0) return;
  auto& sockets = share_->sockets;
  // Entries whose socket is gone, or now stands for another connection, are dropped.
  std::erase_if(sockets,
                [](const auto& entry) { return localPortOfSocket(entry.socket) != entry.port; });
  std::erase_if(sockets, [&](const auto& entry) { return entry.socket == socket; });
  sockets.push_back({port, socket, key});
}

int LocalPortOf(curl_socket_t socket) { return localPortOfSocket(socket); }

curl_socket_t ShareLease::keptSocket(int localPort) const {
  if (share_ == nullptr) return CURL_SOCKET_BAD;
  for (const auto& kept : share_->sockets) {
    if (kept.port == localPort && localPortOfSocket(kept.socket) == localPort) return kept.socket;
  }
  return CURL_SOCKET_BAD;
}

bool ShareLease::keptConnectionSpoke(int localPort) const {
  if (share_ == nullptr) return false;
  for (const auto& kept : share_->sockets) {
    if (kept.port != localPort || localPortOfSocket(kept.socket) != localPort) continue;
    return !standsQuiet(kept);
  }
  return false;
}

CURLSH* ShareLease::get() const { return share_ != nullptr ? share_->handle : nullptr; }

}  // namespace idq::detail
