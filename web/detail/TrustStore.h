#pragma once

#include <curl/curl.h>

namespace idq::detail {

// Loads the process's CA store now, when it has not been loaded, or waits for the load under
// way: from the file CURL_CA_BUNDLE names, else from libcurl's own default bundle, with
// libcurl's default CA folder beside it. Later changes of the variable are not seen.
void LoadTrustStore();

// Starts LoadTrustStore on a thread of its own and returns at once; CURL_CA_BUNDLE is read
// now. The thread is detached, so it never holds up the end of the process. Once only; when no
// thread can be had, the first HTTPS transfer loads the store itself.
void StartLoadingTrustStore();

// libcurl's CURLOPT_SSL_CTX_FUNCTION: gives the new TLS context the process's CA store (loading
// it first, or waiting for the load under way), so that no transfer decodes the bundle again.
// Refuses the transfer when the store cannot be had; then `failure`, when not null, is a Text
// that receives why (CURLOPT_SSL_CTX_DATA).
CURLcode GiveTrustStore(CURL* easy, void* sslContext, void* failure);

}  // namespace idq::detail
