#include "web/detail/CurlShared.h"

#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace idq::detail {
namespace {

// Idle shares beyond this many are dropped with their connections.
constexpr std::size_t kMaxIdleShares = 8;

class TrustStore {
 public:
  // Never freed: a transfer on another thread may still be verifying when the process ends.
  static TrustStore& instance() {
    static auto* store = new TrustStore;
    return *store;
  }

  X509_STORE* get() {
    std::call_once(once_, [this] { store_ = load(); });
    return store_;
  }

 private:
  static std::string defaultLocation(CURLINFO what) {
    std::string location;
    CURL* probe = curl_easy_init();
    if (probe == nullptr) return location;
    char* value = nullptr;
    if (curl_easy_getinfo(probe, what, &value) == CURLE_OK && value != nullptr) location = value;
    curl_easy_cleanup(probe);
    return location;
  }

  // The certificates libcurl itself would trust: the bundle (or the variable's file) and the
  // default CA folder, looked up by name only when a chain needs it.
  static X509_STORE* load() {
    const char* named = std::getenv("CURL_CA_BUNDLE");
    const std::string bundle =
        named != nullptr && *named != '\0' ? std::string(named) : defaultLocation(CURLINFO_CAINFO);
    const std::string folder = defaultLocation(CURLINFO_CAPATH);
    X509_STORE* store = X509_STORE_new();
    bool loaded = store != nullptr;
    if (loaded && !bundle.empty()) loaded = X509_STORE_load_file(store, bundle.c_str()) == 1;
    if (loaded && !folder.empty()) loaded = X509_STORE_load_path(store, folder.c_str()) == 1;
    // The flags libcurl sets on the store it would have made.
    if (loaded) {
      loaded =
          X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN) == 1;
    }
    // The thread's error queue is libcurl's to read after a handshake.
    ERR_clear_error();
    if (!loaded) {
      X509_STORE_free(store);
      return nullptr;
    }
    return store;
  }

  std::once_flag once_;
  X509_STORE* store_ = nullptr;
};

}  // namespace

// One share with a lock for each kind of data it holds.
struct Share {
  CURLSH* handle = nullptr;
  // The sockets of the connections its transfers left, by local port.
  std::vector<std::pair<int, curl_socket_t>> sockets;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Share*>(user)->locks.at(static_cast<std::size_t>(data)).lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Share*>(user)->locks.at(static_cast<std::size_t>(data)).unlock();
  }
};

namespace {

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
      if (idle_.size() < kMaxIdleShares) {
        idle_.push_back(share);
        return;
      }
    }
    curl_share_cleanup(share->handle);
    delete share;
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

  std::mutex mutex_;
  std::vector<Share*> idle_;
};

}  // namespace

void LoadTrustStore() {
  static_cast<void>(TrustStore::instance().get());
  // OpenSSL's first context of the process reads its configuration and fetches the algorithms;
  // done here, the first connection does not pay for it.
  static std::once_flag warmed;
  std::call_once(warmed, [] { SSL_CTX_free(SSL_CTX_new(TLS_client_method())); });
}

CURLcode GiveTrustStore(CURL*, void* sslContext, void*) {
  X509_STORE* store = TrustStore::instance().get();
  if (store == nullptr || X509_STORE_up_ref(store) != 1) return CURLE_SSL_CACERT_BADFILE;
  // The context takes the reference just added.
  SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(sslContext), store);
  return CURLE_OK;
}

ShareLease::ShareLease() : share_(SharePool::instance().take()) {}

ShareLease::~ShareLease() {
  if (share_ != nullptr) SharePool::instance().give(share_);
}

namespace {

int localPortOf(curl_socket_t socket) {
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

}  // namespace

void ShareLease::noteConnection(CURL* finished) {
  if (share_ == nullptr) return;
  curl_socket_t socket = CURL_SOCKET_BAD;
  if (curl_easy_getinfo(finished, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK ||
      socket == CURL_SOCKET_BAD) {
    return;
  }
  const int port = localPortOf(socket);
  if (port < 0) return;
  auto& sockets = share_->sockets;
  // Entries whose socket is gone, or now stands for another connection, are dropped.
  std::erase_if(sockets,
                [](const auto& entry) { return localPortOf(entry.second) != entry.first; });
  std::erase_if(sockets, [&](const auto& entry) { return entry.second == socket; });
  sockets.emplace_back(port, socket);
}

bool ShareLease::keptConnectionSpoke(int localPort) const {
  if (share_ == nullptr) return false;
  for (const auto& [port, socket] : share_->sockets) {
    if (port != localPort || localPortOf(socket) != localPort) continue;
    pollfd waiting{socket, POLLIN, 0};
    return poll(&waiting, 1, 0) > 0;
  }
  return false;
}

CURLSH* ShareLease::get() const { return share_ != nullptr ? share_->handle : nullptr; }

}  // namespace idq::detail
