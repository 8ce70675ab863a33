#include "web/detail/TrustStore.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "text/Text.h"

namespace idq::detail {
namespace {

// Far above any real bundle (the system's is about 200 KiB): a larger file is not one.
constexpr std::size_t kMaxBundleBytes = 16 * 1024 * 1024;

std::string bundleVariable() {
  const char* named = std::getenv("CURL_CA_BUNDLE");
  return named != nullptr ? std::string(named) : std::string();
}

std::string errorText(int error) {
  char buffer[256];
  // The GNU strerror_r: the text may be a static one rather than the buffer.
  return strerror_r(error, buffer, sizeof buffer);
}

constexpr const char* kTooLarge = "it is larger than 16 MiB";

// Why a file of this kind and size is no bundle; empty for a regular file within the limit.
std::string shapeProblem(const struct stat& status) {
  const mode_t mode = status.st_mode;
  if (S_ISREG(mode)) {
    return static_cast<std::size_t>(status.st_size) > kMaxBundleBytes ? kTooLarge : std::string();
  }
  if (S_ISFIFO(mode)) return "it is a FIFO";
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
  if (S_ISSOCK(mode)) return "it is a socket";
  return "it is not a regular file";
}

struct BundleBytes {
  std::string bytes;
  // Empty when the bytes were read.
  std::string failure;
};

// Up to one byte past the limit from an open file; false with errno on a read error.
bool readUpToLimit(int file, std::string& bytes) {
  constexpr std::size_t kChunk = 64 * 1024;
  while (bytes.size() <= kMaxBundleBytes) {
    const std::size_t held = bytes.size();
    bytes.resize(held + kChunk);
    const ssize_t got = read(file, bytes.data() + held, kChunk);
    bytes.resize(held + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got == 0) return true;
    if (got < 0 && errno != EINTR) return false;
  }
  return true;
}

// The whole bundle file, read without ever waiting on it: a FIFO, a device or a folder is
// refused before it is opened, and again by the descriptor opened (the name may have been
// given to another file meanwhile); the read stops past the limit, whatever size was declared.
BundleBytes readBundle(const std::string& path, const std::string& name) {
  BundleBytes bundle;
  const auto unreadable = [&](int error) {
    bundle.failure = name + " cannot be read (" + errorText(error) + ")";
    return std::move(bundle);
  };
  const auto notABundle = [&](const std::string& why) {
    bundle.failure = name + " is not a CA bundle (" + why + ")";
    return std::move(bundle);
  };
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return unreadable(errno);
  if (const std::string problem = shapeProblem(status); !problem.empty()) {
    return notABundle(problem);
  }
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file < 0) return unreadable(errno);
  if (fstat(file, &status) != 0) {
    const int error = errno;
    close(file);
    return unreadable(error);
  }
  if (const std::string problem = shapeProblem(status); !problem.empty()) {
    close(file);
    return notABundle(problem);
  }
  const bool whole = readUpToLimit(file, bundle.bytes);
  const int error = errno;
  close(file);
  if (!whole) return unreadable(error);
  // A file whose size says nothing of its bytes, as under /proc, is measured by its read.
  if (bundle.bytes.size() > kMaxBundleBytes) return notABundle(kTooLarge);
  return bundle;
}

// Adds the PEM certificates (and revocation lists) of `bytes` to the store, as libcurl's own
// loading of a bundle does; gives how many certificates were added, 0 when a block is broken.
int addCertificates(X509_STORE* store, const std::string& bytes) {
  BIO* source = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
  if (source == nullptr) return 0;
  STACK_OF(X509_INFO)* items = PEM_X509_INFO_read_bio(source, nullptr, nullptr, nullptr);
  BIO_free(source);
  if (items == nullptr) return 0;
  int added = 0;
  for (int i = 0; i < sk_X509_INFO_num(items); ++i) {
    const X509_INFO* item = sk_X509_INFO_value(items, i);
    if (item->x509 != nullptr && X509_STORE_add_cert(store, item->x509) == 1) ++added;
    if (item->crl != nullptr) static_cast<void>(X509_STORE_add_crl(store, item->crl));
  }
  sk_X509_INFO_pop_free(items, X509_INFO_free);
  return added;
}

class TrustStore {
 public:
  // Never freed: a transfer on another thread may still be verifying when the process ends.
  static TrustStore& instance() {
    static auto* store = new TrustStore;
    return *store;
  }

  // The store, loaded on the first call; null when it cannot be had, and then failure() says
  // why.
  X509_STORE* get() {
    std::call_once(once_, [this] { load(bundleName()); });
    return store_;
  }

  // The load reads the variable's value as it is now, not as it will be then.
  void fixBundleName() {
    const std::lock_guard lock(nameMutex_);
    if (!named_) named_ = bundleVariable();
  }

  // Why the store cannot be had, once get() has given null.
  [[nodiscard]] const std::string& failure() const { return failure_; }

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
  void load(const std::string& named) {
    const bool variable = !named.empty();
    const std::string bundle = variable ? named : defaultLocation(CURLINFO_CAINFO);
    const std::string name =
        variable ? "the file named in CURL_CA_BUNDLE" : "the system's CA bundle";
    const std::string folder = defaultLocation(CURLINFO_CAPATH);
    X509_STORE* store = X509_STORE_new();
    std::string failure = store == nullptr ? "the CA store cannot be made" : "";
    if (failure.empty() && !bundle.empty()) {
      BundleBytes bytes = readBundle(bundle, name);
      failure = std::move(bytes.failure);
      if (failure.empty() && addCertificates(store, bytes.bytes) == 0) {
        failure = name + " holds no usable certificate";
      }
    }
    if (failure.empty() && !folder.empty() && X509_STORE_load_path(store, folder.c_str()) != 1) {
      failure = "the system's CA folder cannot be used";
    }
    // The flags libcurl sets on the store it would have made.
    if (failure.empty() &&
        X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN) != 1) {
      failure = "the CA store cannot be made";
    }
    // The thread's error queue is libcurl's to read after a handshake.
    ERR_clear_error();
    if (!failure.empty()) {
      X509_STORE_free(store);
      failure_ = std::move(failure);
      return;
    }
    store_ = store;
  }

  std::string bundleName() {
    const std::lock_guard lock(nameMutex_);
    return named_ ? *named_ : bundleVariable();
  }

  std::once_flag once_;
  X509_STORE* store_ = nullptr;
  std::string failure_;
  std::mutex nameMutex_;
  std::optional<std::string> named_;
};

// OpenSSL's first context of the process reads its configuration and fetches the algorithms;
// done ahead, the first connection does not pay for it.
void warmOpenSsl() {
  static std::once_flag warmed;
  std::call_once(warmed, [] { SSL_CTX_free(SSL_CTX_new(TLS_client_method())); });
}

}  // namespace

void LoadTrustStore() {
  static_cast<void>(TrustStore::instance().get());
  warmOpenSsl();
}

void StartLoadingTrustStore() {
  static std::once_flag started;
  std::call_once(started, [] {
    TrustStore::instance().fixBundleName();
    try {
      // OpenSSL's first context first: made meanwhile, it would slow the handshake that the
      // store lets go.
      std::thread([] {
        warmOpenSsl();
        static_cast<void>(TrustStore::instance().get());
      }).detach();
    } catch (const std::system_error&) {
      // No thread: the first HTTPS transfer loads the store.
    }
  });
}

CURLcode GiveTrustStore(CURL*, void* sslContext, void* failure) {
  TrustStore& trust = TrustStore::instance();
  X509_STORE* store = trust.get();
  if (store == nullptr || X509_STORE_up_ref(store) != 1) {
    if (failure != nullptr) {
      *static_cast<Text*>(failure) =
          Text(store == nullptr ? trust.failure() : std::string("the CA store cannot be shared"));
    }
    return CURLE_SSL_CACERT_BADFILE;
  }
  // The context takes the reference just added.
  SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(sslContext), store);
  return CURLE_OK;
}

}  // namespace idq::detail
