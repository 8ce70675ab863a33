#pragma once

#include <curl/curl.h>

namespace idq::detail {

// Loads the process's CA store now, when it has not been loaded: from the file CURL_CA_BUNDLE
// names, else from libcurl's own default bundle, with libcurl's default CA folder beside it.
// Later changes of the variable are not seen.
void LoadTrustStore();

// libcurl's CURLOPT_SSL_CTX_FUNCTION: gives the new TLS context the process's CA store (loading
// it first if need be), so that no transfer decodes the bundle again. Refuses the transfer
// when the store cannot be had.
CURLcode GiveTrustStore(CURL* easy, void* sslContext, void* unused);

struct Share;

// A share of kept connections, TLS sessions and DNS answers, held by one transfer at a time and
// given back for the next one when this object goes. libcurl's shared connection cache is not
// safe for transfers on several threads at once, so each transfer under way holds its own and
// concurrent transfers use different ones. Null when none can be made.
class ShareLease {
 public:
  ShareLease();
  ~ShareLease();
  ShareLease(const ShareLease&) = delete;
  ShareLease& operator=(const ShareLease&) = delete;

  [[nodiscard]] CURLSH* get() const;

  // Notes the connection a finished transfer leaves, to be checked when it is taken again.
  void noteConnection(CURL* finished);
  // Whether the kept connection from this local port has received something unasked (its
  // peer's close, as a TLS alert that libcurl's own check takes for life).
  [[nodiscard]] bool keptConnectionSpoke(int localPort) const;

 private:
  Share* share_ = nullptr;
};

}  // namespace idq::detail
