#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

#include "text/Bytes.h"
#include "text/Text.h"
#include "web/WebCancel.h"
#include "web/WebSendGate.h"

namespace idq {

enum class Redirects { Follow, DoNotFollow };

enum class HttpMethod { Get, Post, Head, Put, Options, Delete, Trace, Connect };

// 0 GET, 1 POST, 2 HEAD, 3 PUT, 4 OPTIONS, 5 DELETE, 6 TRACE, 7 CONNECT; any other number GET.
[[nodiscard]] HttpMethod HttpMethodFromNumber(int number);

// How long a request may take to connect, how long it may receive nothing once connected,
// and how long the whole exchange may take: a server that trickles its answer never stalls
// it, and the caller may be waiting on the user-interface thread. The time a request waits at
// its send gate (at most `hold`) counts in none of them.
struct WebTimeouts {
  std::chrono::milliseconds connect{60000};
  std::chrono::milliseconds stall{30000};
  std::chrono::milliseconds total{120000};
  std::chrono::milliseconds hold{2000};
};
enum class CookieMerging { Merge, DoNotMerge };

// What broke an exchange off, for a caller that words it for its users; the failure text says
// it in libcurl's own words.
enum class WebFailure : unsigned char {
  None,
  // The request could not be set up: nothing was sent.
  SetUp,
  HostNotFound,
  // The connection was refused or could not be made.
  NoConnection,
  // No connection within `timeouts.connect` (or `timeouts.total`, when that is shorter).
  ConnectTimeout,
  // Connected, but nothing came for `timeouts.stall`.
  Stalled,
  // The whole exchange took longer than `timeouts.total`.
  TotalTimeout,
  // The TLS handshake failed, or the server's certificate was not accepted.
  Tls,
  // The CA store to verify the server against could not be loaded.
  TrustStore,
  // A kept connection closed before the answer came, and the request was not sent again.
  ClosedEarly,
  // The connection broke off while the request or the answer was on its way.
  Broken,
  // The answer was longer than `bodyLimit` and was cut there.
  CutAtLimit,
  Cancelled,
  // The request waited at its send gate and never went out: the gate dropped it, or stayed
  // closed for `timeouts.hold`. Nothing was sent.
  HeldBack,
  Other,
};

// What one request carries besides its address. The pointer members are the caller's own
// variables for the values that are read and written back; a null pointer means the value is
// omitted and behaves as a fresh empty variable whose final value is dropped.
struct WebRequestParameters {
  HttpMethod method = HttpMethod::Get;
  // The body when `bodyBytes` is empty; not sent for GET.
  Text bodyText;
  // The cookie list to send. Supplying it, even empty, switches the per-call cookie engine off;
  // when merging it receives the merged list.
  Text* cookies = nullptr;
  // Receives the cookies the answer sets, or the merged list.
  Text* answerCookies = nullptr;
  // Header lines separated by "\r\n"; receives the completed header text that is sent.
  Text* headers = nullptr;
  // Receives the raw header block of the final answer, or 5000 spaces when none came.
  Text* answerHeaders = nullptr;
  Redirects redirects = Redirects::Follow;
  // The body for methods other than GET; an empty one is first set to the bytes of `bodyText`.
  Bytes* bodyBytes = nullptr;
  // host:port of an HTTP proxy; empty for a direct connection.
  Text proxy;
  CookieMerging mergeCookies = CookieMerging::Merge;
  // The body is read up to this many bytes; past that the exchange ends and what came is
  // given, cut there.
  std::size_t bodyLimit = Bytes::kMaxLength;
  // Receives the final answer's HTTP status, 0 when none came.
  int* status = nullptr;
  // Receives why the exchange failed or was cut (libcurl's reason), empty when it did not.
  Text* failure = nullptr;
  // Receives what kind of failure that is; None when it did not fail.
  WebFailure* failureKind = nullptr;
  WebTimeouts timeouts;
  // Once cancelled (from any thread), the exchange ends at once, failing with "the exchange
  // was cancelled", and nothing is sent when it has not started; null: never.
  WebCancel* cancel = nullptr;
  // Once connected (TLS included), the request waits here before any byte of it goes out;
  // null: it goes at once. A gate that drops it before then ends it while it connects. A
  // connection that its peer closed meanwhile is left, and the request goes out once on a
  // fresh one.
  WebSendGate* sendGate = nullptr;
  // Once the request is sent, called on the exchange's thread while the answer is awaited, one
  // short step at a time, for other work to overlap the wait; it gives false when it has none
  // left for now. Empty: none.
  std::function<bool()> whileWaiting;
};

// One HTTP or HTTPS exchange. Gives the answer body exactly as received, whatever the status;
// empty when the request cannot be set up (then no parameter changes) or nothing was read.
Bytes WebRequest(const Text& address, const WebRequestParameters& parameters = {});

// Sets up the global state of the transfer library ahead of the first request, which would
// otherwise do it itself.
void PrepareWebRequest();

// Starts loading the CA store that HTTPS requests verify against on a thread of its own, and
// returns at once; CURL_CA_BUNDLE is read now. Once per process. The first HTTPS request waits
// for that load rather than making its own; a plain HTTP request never waits for it, and the
// thread never holds up the end of the process.
void PrepareWebTrust();

// Loads the CA store now, or waits for the load that PrepareWebTrust started; for a thread with
// time to spare before its first HTTPS request.
void LoadWebTrust();

// PrepareWebTrust when `address` is an HTTPS address, as WebRequest would take it; else nothing.
void PrepareWebTrustFor(const Text& address);

// Opens ahead, on the calling thread, the TCP connection that a later direct request to
// `address` opens, so that the request finds it standing (it still makes its TLS handshake, if
// any). Nothing is ever sent on it. The name is looked up now; the connect is left under way,
// never waited for. Nothing is opened while a connection to the same scheme, host and port
// stands (one opened ahead, or one kept from an earlier request), nor within 10 s of the last
// one opened ahead to it, so a service that drops idle connections is not called again without
// end. A connection found closed by its peer when the request comes is left for a fresh one.
// True when a connect was started.
bool ConnectWebAhead(const Text& address);

// Up to `count` connections (0 to 64) are kept open between requests; 8 until set. A program
// that runs n requests at once keeps n, so that no round of them opens connections anew.
void SetKeptConnections(int count);

}  // namespace idq
