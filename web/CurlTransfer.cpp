#include "web/detail/CurlTransfer.h"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "text/Ascii.h"
#include "web/WebCancel.h"
#include "web/detail/ConnectAhead.h"
#include "web/detail/CurlWords.h"
#include "web/detail/SharePool.h"
#include "web/detail/TrustStore.h"

namespace idq::detail {
namespace {

using Clock = std::chrono::steady_clock;

// Redirect chains are cut here so that a loop cannot hold the caller forever.
constexpr long kMaxRedirects = 30;
constexpr long kReadBuffer = 100 * 1024;
constexpr std::size_t kFirstRoom = 64 * 1024;
constexpr curl_off_t kMaxDeclaredRoom = 256 * 1024 * 1024;

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    // libcurl would write the TLS session secrets to the file this variable names, and they
    // decrypt the exchange that carries the application code; it reads it during the init.
    unsetenv("SSLKEYLOGFILE");
    // OpenSSL would free its state when the process ends, while the CA store may still be
    // loading on a thread of its own; the process's end frees it all the same.
    static_cast<void>(OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr));
    // A failed init shows as a failed curl_easy_init later.
    curl_global_init(CURL_GLOBAL_DEFAULT);
  });
}

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

struct MultiDeleter {
  void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;

// The transfer as curl_easy_perform runs it, on a multi handle of its own, but with a wait that
// a cancel from another thread wakes at once; a cancelled transfer ends there. The connection
// a finished transfer keeps is noted in `share` while the handle still holds it, as going to
// `key` unless a redirect took it elsewhere. `idle` runs a step of other work before each wait,
// false when it had none.
CURLcode perform(CURL* easy, WebCancel* cancel, ShareLease& share, const ConnectionKey& key,
                 const std::function<bool()>& idle) {
  if (cancel != nullptr && cancel->cancelled()) return CURLE_ABORTED_BY_CALLBACK;
  const MultiHandle multi(curl_multi_init());
  if (!multi) return CURLE_OUT_OF_MEMORY;
  if (curl_multi_add_handle(multi.get(), easy) != CURLM_OK) return CURLE_FAILED_INIT;
  CURLM* const waiting = multi.get();
  if (cancel != nullptr) cancel->setWaker([waiting] { curl_multi_wakeup(waiting); });

  CURLcode result = CURLE_OK;
  bool done = false;
  while (!done) {
    int running = 0;
    CURLMcode step = curl_multi_perform(multi.get(), &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
      if (message->msg == CURLMSG_DONE) {
        result = message->data.result;
        done = true;
      }
    }
    if (done) break;
    if (step == CURLM_OK && running == 0) {
      // Finished without a word: as curl_easy_perform, taken for a failure.
      result = CURLE_RECV_ERROR;
      break;
    }
    // libcurl shortens the wait to its own next time-out. After a step of other work, only
    // what came meanwhile is taken, and the next step follows.
    if (step == CURLM_OK) {
      const bool worked = idle();
      step = curl_multi_poll(multi.get(), nullptr, 0, worked ? 0 : 1000, nullptr);
    }
    if (step != CURLM_OK) {
      result = step == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_RECV_ERROR;
      break;
    }
    if (cancel != nullptr && cancel->cancelled()) {
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
  }
  if (cancel != nullptr) cancel->setWaker({});
  if (done) {
    long redirects = 0;
    const bool elsewhere =
        curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects) != CURLE_OK || redirects > 0;
    share.noteConnection(easy, elsewhere ? ConnectionKey() : key);
  }
  // Removed mid-way, the transfer's connection is closed, not kept.
  curl_multi_remove_handle(multi.get(), easy);
  return result;
}

bool appendLine(HeaderList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) return false;
  static_cast<void>(list.release());
  list.reset(grown);
  return true;
}

// Whether the peer has closed (or reset) a connection that waited at the send gate. Over TLS,
// bytes may be waiting that are no answer (the server's session tickets, sent after the
// handshake), so only the close counts; over plain HTTP, a server that spoke unasked is done
// with it too.
bool heldConnectionClosed(curl_socket_t socket, bool secure) {
  if (socket == CURL_SOCKET_BAD) return true;
  pollfd waiting{socket, POLLIN | POLLRDHUP, 0};
  if (poll(&waiting, 1, 0) < 0) return true;
  if ((waiting.revents & (POLLRDHUP | POLLERR | POLLHUP | POLLNVAL)) != 0) return true;
  if ((waiting.revents & POLLIN) == 0) return false;
  char byte = 0;
  const ssize_t peeked = recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (peeked < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
  return peeked == 0 || !secure;
}

// A large body fills page after page of fresh memory; huge pages cut those page faults.
void adviseHugePages(char* data, std::size_t size) {
  constexpr std::uintptr_t kHugePage = 2 * 1024 * 1024;
  const auto start = (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHugePage - 1);
  if (end > start) {
    static_cast<void>(madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE));
  }
}

}  // namespace

struct CurlTransfer::State {
  // Given back only after the easy handle has left it.
  std::unique_ptr<ShareLease> share;
  EasyHandle easy;
  HeaderList headers;
  HeaderList proxyHeaders;
  // The address of the connection made ahead, named to libcurl for the request's host.
  HeaderList resolved;
  char errorText[CURL_ERROR_SIZE] = {};
  // Why the CA store could not be given to a TLS connection.
  Text trustFailure;
  bool opened = false;

  Bytes body;
  std::size_t room = 0;
  std::string rawHeaders;
  bool answered = false;
  bool headerBlockEnded = false;
  std::size_t bodyLimit = Bytes::kMaxLength;
  bool cut = false;

  // Where the transfer connects when it goes direct; an empty host through a proxy.
  ConnectionKey directKey;
  std::chrono::milliseconds connectLimit{0};
  // The socket connected ahead that was just handed to libcurl, until it is told so.
  curl_socket_t handedSocket = CURL_SOCKET_BAD;
  // Every socket opened for this transfer: libcurl 7.88 names a connection's socket only once
  // the transfer is done.
  std::vector<curl_socket_t> sockets;

  bool connected = false;
  // The progress callback ended the transfer because nothing came for `stall`.
  bool stalled = false;
  // Requests made, and the status lines seen up to the last one.
  int requestsMade = 0;
  int statusLines = 0;
  int statusLinesAtRequest = 0;
  long connectsAtRequest = 0;
  bool resendRefused = false;
  bool staleConnection = false;
  curl_off_t uploaded = 0;
  Clock::time_point lastActivity = Clock::now();
  std::chrono::milliseconds stall{0};
  WebCancel* cancel = nullptr;

  // The send gate, and what came of the wait at it.
  WebSendGate* sendGate = nullptr;
  // Whether a new connection takes the one opened ahead: a request held with others leaves it.
  bool takesConnectionAhead = true;
  bool secure = false;
  std::chrono::milliseconds hold{0};
  bool gatePassed = false;
  std::function<bool()> whileWaiting;
  // Other work overlaps the wait only once the request is on its way.
  [[nodiscard]] bool idleStep() const { return requestsMade > 0 && whileWaiting && whileWaiting(); }
  bool heldBack = false;
  // With a gate, the whole exchange's limit is kept here without the time held: libcurl's own
  // is that far longer, so that a request let go late gets its full time once sent.
  std::chrono::milliseconds total{0};
  Clock::time_point startedAt = Clock::now();
  Clock::duration heldFor{0};
  bool overTotal = false;

  [[nodiscard]] bool cancelled() const { return cancel != nullptr && cancel->cancelled(); }

  // Whether the gate dropped the request before it reached it: the transfer then ends at once,
  // not once connected, which may take the whole connect time-out.
  [[nodiscard]] bool droppedAtGate() {
    if (sendGate == nullptr || gatePassed || heldBack) return heldBack;
    heldBack = sendGate->awaitSend(Clock::now()) == WebSendGate::Verdict::Drop;
    return heldBack;
  }

  // Grows the body ahead of the bytes to come: to the declared length at first (only a hint,
  // so a large claim reserves no more than a bound, nor more than the body may hold), then by
  // doubling, so appends never copy the whole body per chunk.
  void makeRoom(std::size_t more) {
    const std::size_t needed = static_cast<std::size_t>(body.length()) + more;
    // At the limit the append takes what fits and the transfer stops.
    if (needed <= room || room >= bodyLimit) return;
    std::size_t grown = std::max({needed, room * 2, kFirstRoom});
    curl_off_t declared = -1;
    if (room == 0 &&
        curl_easy_getinfo(easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) == CURLE_OK &&
        declared > 0) {
      grown = std::max(grown, static_cast<std::size_t>(std::min(declared, kMaxDeclaredRoom)));
    }
    grown = std::max(needed, std::min(grown, bodyLimit));
    // The new buffer gets its advice before the bytes so far are copied into it.
    Bytes grownBody;
    grownBody.reserve(grown);
    adviseHugePages(grownBody.writableData(), grown);
    static_cast<void>(grownBody.append(body.data(), static_cast<std::size_t>(body.length())));
    body = std::move(grownBody);
    room = grown;
  }

  static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* state = static_cast<State*>(user);
    state->lastActivity = Clock::now();
    const std::size_t arrived = size * count;
    const std::size_t held = static_cast<std::size_t>(state->body.length());
    const std::size_t room = held < state->bodyLimit ? state->bodyLimit - held : 0;
    const std::size_t taken = std::min(arrived, room);
    state->makeRoom(taken);
    // A short count stops the transfer once the body is as long as it may be.
    const std::size_t appended = state->body.append(data, taken);
    if (appended < arrived) state->cut = true;
    return appended;
  }

  static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* state = static_cast<State*>(user);
    state->lastActivity = Clock::now();
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // Each status line starts a new block, so redirects, 1xx answers and a proxy's CONNECT
    // answer give way to the final answer; trailers after the block are not part of it.
    if (line.substr(0, 5) == "HTTP/") {
      ++state->statusLines;
      state->rawHeaders.clear();
      state->answered = true;
      state->headerBlockEnded = false;
    }
    if (!state->answered || state->headerBlockEnded) return size * count;
    state->rawHeaders.append(line);
    state->rawHeaders.append("\r\n");
    if (line.empty()) state->headerBlockEnded = true;
    return size * count;
  }

  // The socket of this transfer's connection from the local port: one it opened, or one kept.
  [[nodiscard]] curl_socket_t socketAt(int localPort) const {
    for (auto socket = sockets.rbegin(); socket != sockets.rend(); ++socket) {
      if (LocalPortOf(*socket) == localPort) return *socket;
    }
    return share->keptSocket(localPort);
  }

  // Waits at the send gate, in short steps so that a cancel ends the wait too.
  [[nodiscard]] WebSendGate::Verdict awaitGate() {
    const Clock::time_point heldSince = Clock::now();
    const Clock::time_point deadline = heldSince + hold;
    WebSendGate::Verdict verdict = WebSendGate::Verdict::StillClosed;
    while (verdict == WebSendGate::Verdict::StillClosed && !cancelled()) {
      const Clock::time_point now = Clock::now();
      if (now >= deadline) break;
      verdict = sendGate->awaitSend(std::min(deadline, now + std::chrono::milliseconds(100)));
    }
    heldFor += Clock::now() - heldSince;
    return cancelled() ? WebSendGate::Verdict::Drop : verdict;
  }

  static int onConnected(void* user, char*, char*, int, int localPort) {
    auto* state = static_cast<State*>(user);
    // libcurl sends a request again on a fresh connection when a kept one closed before any
    // answer; the server may have acted on it all the same, so a request goes out again only
    // after an answer (a redirect), never in place of one.
    if (state->requestsMade > 0 && state->statusLines == state->statusLinesAtRequest) {
      state->resendRefused = true;
      return CURL_PREREQFUNC_ABORT;
    }
    if (state->sendGate != nullptr && !state->gatePassed) {
      if (state->awaitGate() != WebSendGate::Verdict::Send) {
        state->heldBack = true;
        return CURL_PREREQFUNC_ABORT;
      }
      state->gatePassed = true;
      // A connection that died while it waited is left; the request goes out on a fresh one.
      if (heldConnectionClosed(state->socketAt(localPort), state->secure)) {
        state->staleConnection = true;
        return CURL_PREREQFUNC_ABORT;
      }
    }
    // A kept connection on which the peer has spoken unasked (its close, as a TLS alert that
    // libcurl's own check takes for life) is left before the request goes out on it.
    long connects = 0;
    static_cast<void>(curl_easy_getinfo(state->easy.get(), CURLINFO_NUM_CONNECTS, &connects));
    const bool kept = connects == state->connectsAtRequest;
    state->connectsAtRequest = connects;
    if (kept && state->share->keptConnectionSpoke(localPort)) {
      state->staleConnection = true;
      return CURL_PREREQFUNC_ABORT;
    }
    ++state->requestsMade;
    state->statusLinesAtRequest = state->statusLines;
    state->connected = true;
    state->lastActivity = Clock::now();
    return CURL_PREREQFUNC_OK;
  }

  // A new connection takes the socket connected ahead to the same place, when there is one,
  // and otherwise a socket of its own that no child process inherits. One that will wait at a
  // send gate with others leaves it to a request that goes at once: the oldest connection is
  // served first by a server that takes them in turn.
  static curl_socket_t onOpenSocket(void* user, curlsocktype purpose, curl_sockaddr* address) {
    auto* state = static_cast<State*>(user);
    if (purpose == CURLSOCKTYPE_IPCXN && !state->directKey.host.empty() &&
        state->takesConnectionAhead) {
      const int taken =
          TakeConnectionAhead(state->directKey, address->family, Clock::now() + state->connectLimit,
                              [state] { return state->cancelled() || state->droppedAtGate(); });
      if (taken >= 0) {
        state->handedSocket = taken;
        state->sockets.push_back(taken);
        return taken;
      }
    }
    const int made = socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (made < 0) return CURL_SOCKET_BAD;
    state->sockets.push_back(made);
    return made;
  }

  static int onSocketOptions(void* user, curl_socket_t socket, curlsocktype) {
    auto* state = static_cast<State*>(user);
    if (socket != state->handedSocket) return CURL_SOCKOPT_OK;
    state->handedSocket = CURL_SOCKET_BAD;
    return CURL_SOCKOPT_ALREADY_CONNECTED;
  }

  static int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploadNow) {
    auto* state = static_cast<State*>(user);
    if (state->cancelled() || state->droppedAtGate()) return 1;
    const auto now = Clock::now();
    if (state->sendGate != nullptr && now - state->startedAt - state->heldFor >= state->total) {
      state->overTotal = true;
      return 1;
    }
    if (uploadNow != state->uploaded) {
      state->uploaded = uploadNow;
      state->lastActivity = now;
    }
    // The connect time-out covers the time before the connection stands.
    if (!state->connected) return 0;
    state->stalled = now - state->lastActivity >= state->stall;
    return state->stalled ? 1 : 0;
  }
};

void CurlTransfer::initialise() { initCurlOnce(); }

void CurlTransfer::prepareTrust() {
  initCurlOnce();
  StartLoadingTrustStore();
}

CurlTransfer::CurlTransfer() : state_(std::make_unique<State>()) {}
CurlTransfer::~CurlTransfer() = default;
CurlTransfer::CurlTransfer(CurlTransfer&& other) noexcept = default;
CurlTransfer& CurlTransfer::operator=(CurlTransfer&& other) noexcept = default;

bool CurlTransfer::open(const TransferTarget& target) {
  if (!state_ || state_->opened) return false;
  const bool secure = target.scheme == Scheme::Https;
  const ConnectionKey key = ConnectionKeyOf(secure, target.host, target.port);
  if (key.host.empty()) return false;

  initCurlOnce();
  auto share = std::make_unique<ShareLease>();
  if (share->get() == nullptr) return false;
  EasyHandle easy(curl_easy_init());
  if (!easy) return false;
  CURL* handle = easy.get();
  State* state = state_.get();

  const std::string url = std::string(secure ? "https://" : "http://") + key.host + ":" +
                          std::to_string(key.port) + encodeObjectName(target.objectName.view());
  const std::string verb = verbOf(target.method);
  const bool follow = target.redirects == Redirects::Follow;
  state->stall = target.timeouts.stall;
  state->cancel = target.cancel;
  state->bodyLimit = std::min(target.bodyLimit, Bytes::kMaxLength);
  state->trustFailure = Text();
  state->directKey = target.proxy.isEmpty() ? key : ConnectionKey();
  state->connectLimit = target.timeouts.connect;
  state->sendGate = target.sendGate;
  state->whileWaiting = target.whileWaiting;
  state->secure = secure;
  const std::chrono::milliseconds loneHold =
      target.sendGate != nullptr ? target.sendGate->loneHold() : std::chrono::milliseconds(0);
  state->takesConnectionAhead = target.sendGate == nullptr || loneHold.count() > 0;
  state->hold = loneHold.count() > 0 ? loneHold
                                     : std::max(target.timeouts.hold, std::chrono::milliseconds(0));
  state->total = target.timeouts.total;
  // Held time does not count against the exchange: libcurl's limit allows for it, and the
  // progress callback keeps the caller's.
  const long long heldAllowance =
      target.sendGate != nullptr ? std::min<long long>(state->hold.count(), 1LL << 40) : 0;
  const long totalLimit = static_cast<long>(
      std::min<long long>(target.timeouts.total.count(), 1LL << 40) + heldAllowance);

  bool ok = curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, state->errorText) == CURLE_OK;
  const auto set = [&](CURLoption option, auto value) {
    if (ok) ok = curl_easy_setopt(handle, option, value) == CURLE_OK;
  };
  set(CURLOPT_NOSIGNAL, 1L);
  // Kept connections, TLS sessions and DNS answers outlive the handle; a kept connection
  // serves only the same scheme, host, port and proxy.
  set(CURLOPT_SHARE, share->get());
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  set(CURLOPT_PATH_AS_IS, 1L);
  // An explicit proxy, or none at all: the environment's proxy variables never apply.
  set(CURLOPT_PROXY, std::string(target.proxy.view()).c_str());
  set(CURLOPT_NOPROXY, "");
  set(CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
  if (follow) {
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_MAXREDIRS, kMaxRedirects);
  }
  const std::string agent = agentLine(target.agent.view());
  if (!agent.empty()) set(CURLOPT_USERAGENT, agent.c_str());
  if (target.cookieEngine == CookieEngine::ForThisCall) set(CURLOPT_COOKIEFILE, "");
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  // The process's CA store, loaded once, takes the place of a bundle read for every handle.
  set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  set(CURLOPT_SSL_CTX_FUNCTION, &GiveTrustStore);
  set(CURLOPT_SSL_CTX_DATA, static_cast<void*>(&state->trustFailure));
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(target.timeouts.connect.count()));
  set(CURLOPT_TIMEOUT_MS, totalLimit);
  // A connection opened ahead has looked the name up already: libcurl goes to the same
  // address without asking the resolver again at the click. The entry ages like any other.
  if (state->takesConnectionAhead) {
    const std::string address = AddressAhead(state->directKey);
    if (!address.empty() &&
        appendLine(state->resolved,
                   "+" + key.host + ":" + std::to_string(key.port) + ":" + address)) {
      set(CURLOPT_RESOLVE, state->resolved.get());
    }
  }
  // The body is handed over exactly as it came; only the chunked framing is undone.
  set(CURLOPT_HTTP_CONTENT_DECODING, 0L);
  // Larger reads than libcurl's 16 KiB default, as the curl tool does, for fewer calls.
  set(CURLOPT_BUFFERSIZE, kReadBuffer);
  set(CURLOPT_WRITEFUNCTION, &State::onBody);
  set(CURLOPT_WRITEDATA, static_cast<void*>(state));
  set(CURLOPT_HEADERFUNCTION, &State::onHeader);
  set(CURLOPT_HEADERDATA, static_cast<void*>(state));
  set(CURLOPT_OPENSOCKETFUNCTION, &State::onOpenSocket);
  set(CURLOPT_OPENSOCKETDATA, static_cast<void*>(state));
  set(CURLOPT_SOCKOPTFUNCTION, &State::onSocketOptions);
  set(CURLOPT_SOCKOPTDATA, static_cast<void*>(state));
  set(CURLOPT_PREREQFUNCTION, &State::onConnected);
  set(CURLOPT_PREREQDATA, static_cast<void*>(state));
  set(CURLOPT_XFERINFOFUNCTION, &State::onProgress);
  set(CURLOPT_XFERINFODATA, static_cast<void*>(state));
  set(CURLOPT_NOPROGRESS, 0L);
  if (target.method == HttpMethod::Head) {
    // Set before any body, which would turn the request back into a POST.
    set(CURLOPT_NOBODY, 1L);
  }
  if (target.method != HttpMethod::Get && target.method != HttpMethod::Post) {
    set(CURLOPT_CUSTOMREQUEST, verb.c_str());
  }
  if (!ok) return false;

  state->share = std::move(share);
  state->easy = std::move(easy);
  state->opened = true;
  return true;
}

TransferAnswer CurlTransfer::send(const Text& headerText, const Bytes* body) {
  TransferAnswer answer;
  if (!state_ || !state_->opened) return answer;
  State* state = state_.get();
  CURL* handle = state->easy.get();

  bool ok = true;
  std::string_view rest = headerText.view();
  while (ok && !rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    // libcurl drops a line without a colon and takes "Name:" with nothing after it as "leave
    // this header out"; "Name;" is its way of sending "Name:" with an empty value.
    const std::size_t colon = line.find(':');
    if (line.empty() || colon == std::string_view::npos || colon == 0) continue;
    if (ascii::isBlank(line.substr(colon + 1))) {
      ok = appendLine(state->headers, std::string(line.substr(0, colon)) + ";");
    } else {
      ok = appendLine(state->headers, std::string(line));
    }
  }
  // Only what the header text says goes out, besides Host and Content-Length: libcurl's own
  // lines are switched off. A blank entry is never sent, and a line of the text above wins.
  for (const char* own : {"Accept:", "Expect:", "Content-Type:", "Proxy-Connection:"}) {
    if (ok) ok = appendLine(state->headers, own);
  }
  if (ok) ok = appendLine(state->proxyHeaders, "Proxy-Connection:");
  if (ok) ok = curl_easy_setopt(handle, CURLOPT_HTTPHEADER, state->headers.get()) == CURLE_OK;
  if (ok) ok = curl_easy_setopt(handle, CURLOPT_PROXYHEADER, state->proxyHeaders.get()) == CURLE_OK;
  if (ok && body != nullptr) {
    ok = curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                          static_cast<curl_off_t>(body->length())) == CURLE_OK;
    // libcurl reads the body from this buffer during the transfer, without a copy.
    if (ok) ok = curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body->data()) == CURLE_OK;
  }

  CURLcode result = CURLE_FAILED_INIT;
  if (ok) {
    state->lastActivity = Clock::now();
    state->startedAt = state->lastActivity;
    const std::function<bool()> idle = [state] { return state->idleStep(); };
    // What arrived before a failure is the answer all the same; the reason goes with it.
    result = perform(handle, state->cancel, *state->share, state->directKey, idle);
    // The request never left: it goes out once, on a fresh connection.
    if (state->staleConnection) {
      state->staleConnection = false;
      state->requestsMade = 0;
      state->connectsAtRequest = 0;
      state->errorText[0] = '\0';
      state->lastActivity = Clock::now();
      if (curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L) == CURLE_OK) {
        result = perform(handle, state->cancel, *state->share, state->directKey, idle);
      }
    }
  }
  long status = 0;
  if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK) {
    answer.status = static_cast<int>(status);
  }
  if (state->heldBack) {
    answer.failure = Text("the request was held back and never sent");
    answer.failureKind = WebFailure::HeldBack;
  } else if (state->resendRefused) {
    answer.failure =
        Text("the connection closed before the answer came; the request was not sent again");
    answer.failureKind = WebFailure::ClosedEarly;
  } else if (state->cut) {
    answer.failure = Text("the answer is longer than " + std::to_string(state->bodyLimit) +
                          " bytes; it was cut there");
    answer.failureKind = WebFailure::CutAtLimit;
  } else if (result == CURLE_ABORTED_BY_CALLBACK && state->cancelled()) {
    answer.failure = Text("the exchange was cancelled");
    answer.failureKind = WebFailure::Cancelled;
  } else if (result != CURLE_OK && !state->trustFailure.isEmpty()) {
    // In place of libcurl's "error signaled by ssl ctx callback".
    answer.failure = state->trustFailure;
    answer.failureKind = WebFailure::TrustStore;
  } else if (result == CURLE_ABORTED_BY_CALLBACK && state->overTotal) {
    answer.failure =
        Text("Operation timed out after " + std::to_string(state->total.count()) + " milliseconds");
    answer.failureKind = failureOf(CURLE_OPERATION_TIMEDOUT, state->connected);
  } else if (result != CURLE_OK) {
    answer.failure =
        Text(state->errorText[0] != '\0' ? state->errorText : curl_easy_strerror(result));
    answer.failureKind = result == CURLE_ABORTED_BY_CALLBACK && state->stalled
                             ? WebFailure::Stalled
                             : failureOf(result, state->connected);
  }

  state->easy.reset();
  state->share.reset();
  state->headers.reset();
  state->proxyHeaders.reset();
  state->resolved.reset();
  state->opened = false;
  answer.body = std::move(state->body);
  answer.answered = state->answered;
  answer.rawHeaders = Text(std::move(state->rawHeaders));
  return answer;
}

}  // namespace idq::detail
