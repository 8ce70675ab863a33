#include "standin/StandinServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <thread>

namespace idq {
namespace {

using Clock = std::chrono::steady_clock;

// Room for the request head; a longer one is refused.
constexpr std::size_t kConnectionMemory = 32 * 1024;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

enum class PlusSign { Kept, Space };

// %XX escapes become their bytes; a "%" without two hex digits after it stays as it is.
std::string percentDecoded(std::string_view text, PlusSign plus) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '%' && at + 2 < text.size() && hexValue(text[at + 1]) >= 0 &&
        hexValue(text[at + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[at + 1]) * 16 + hexValue(text[at + 2]));
      at += 2;
    } else {
      out += c == '+' && plus == PlusSign::Space ? ' ' : c;
    }
  }
  return out;
}

// The decoded value of the first query parameter with the name, or empty.
std::string queryValue(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const auto end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    const auto equals = pair.find('=');
    if (percentDecoded(pair.substr(0, equals), PlusSign::Space) == name) {
      return equals == std::string_view::npos
                 ? std::string()
                 : percentDecoded(pair.substr(equals + 1), PlusSign::Space);
    }
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
  }
  return {};
}

struct DaemonStop {
  void operator()(MHD_Daemon* daemon) const { MHD_stop_daemon(daemon); }
};

// What the polling thread keeps of one connection: its socket, and while it waits for a request
// head, its place in the line of waiting connections (0 when it is not waiting).
struct Connection {
  int socket = -1;
  std::uint64_t waitingSince = 0;
};

// What one request carries from its first line to its end.
struct Request {
  std::string target;  // as sent, escapes and query included
  bool headSeen = false;
  bool waited = false;
  bool lookupAnswered = false;
};

}  // namespace

// The library's daemon with its own polling thread, and a second thread that takes delayed
// connections back when their time is up, so that the polling thread never sleeps.
class StandinServer::Http {
 public:
  explicit Http(StandinServer& server) : server_(server) {}
  ~Http() { close(); }
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;

  // The port it listens on, or -1.
  int start(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const ServerTls& tls = server_.tls_;
    const bool secure = !tls.certificatePem.empty();
    if (secure && (!tlsAvailable() || tls.keyPem.empty())) return -1;
    // The library reads both texts as long as it runs; they stay in the server.
    MHD_OptionItem tlsOptions[] = {
        {MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(tls.certificatePem.c_str())},
        {MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(tls.keyPem.c_str())},
        {MHD_OPTION_END, 0, nullptr},
    };
    const unsigned flags = MHD_USE_AUTO_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME |
                           (secure ? MHD_USE_TLS : MHD_NO_FLAG);
    // No per-address limit: every client of a loopback server comes from 127.0.0.1, so it
    // would refuse a normal client along with the silent ones.
    daemon_.reset(MHD_start_daemon(
        flags, 0, nullptr, nullptr, &handle, this, MHD_OPTION_SOCK_ADDR,
        reinterpret_cast<const sockaddr*>(&address), MHD_OPTION_CONNECTION_LIMIT,
        server_.limits_.connections, MHD_OPTION_CONNECTION_TIMEOUT, server_.limits_.idleSeconds,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory, MHD_OPTION_URI_LOG_CALLBACK, &begin,
        this, MHD_OPTION_NOTIFY_COMPLETED, &end, this, MHD_OPTION_NOTIFY_CONNECTION, &track, this,
        MHD_OPTION_ARRAY, secure ? tlsOptions : tlsOptions + 2, MHD_OPTION_END));
    if (!daemon_) return -1;
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_.get(), MHD_DAEMON_INFO_BIND_PORT);
    if (info == nullptr || info->port == 0) {
      daemon_.reset();
      return -1;
    }
    if (server_.delay_.count() > 0) resumer_ = std::thread([this] { resumeWhenDue(); });
    return info->port;
  }

  // Takes back every delayed connection, which the library needs before it stops, then
  // closes them all.
  void close() {
    {
      const std::lock_guard lock(mutex_);
      closing_ = true;
    }
    dueChanged_.notify_all();
    if (resumer_.joinable()) resumer_.join();
    daemon_.reset();
  }

 private:
  // Called once the request line is in, before its target is taken apart.
  static void* begin(void* /*self*/, const char* target, MHD_Connection* /*connection*/) {
    return new Request{target == nullptr ? std::string() : std::string(target)};
  }

  // Called as each request ends; a kept connection then waits for its next request head.
  static void end(void* self, MHD_Connection* connection, void** context,
                  MHD_RequestTerminationCode /*code*/) {
    auto& http = *static_cast<Http*>(self);
    http.startWaiting(connection);
    const auto* request = static_cast<Request*>(*context);
    *context = nullptr;
    if (request == nullptr) return;
    const StandinServer& server = http.server_;
    if (request->lookupAnswered && server.lookupAnswered_) server.lookupAnswered_();
    delete request;
  }

  static MHD_Result handle(void* self, MHD_Connection* connection, const char* /*url*/,
                           const char* method, const char* /*version*/, const char* /*uploadData*/,
                           std::size_t* uploadSize, void** context) {
    auto* request = static_cast<Request*>(*context);
    if (request == nullptr) return MHD_NO;
    // The library closes the connection after an answer queued in the first call, which
    // comes with the head alone; the answer waits for the next.
    if (!request->headSeen) {
      request->headSeen = true;
      static_cast<Http*>(self)->stopWaiting(connection);
      return MHD_YES;
    }
    // A body is read and dropped.
    if (*uploadSize != 0) {
      *uploadSize = 0;
      return MHD_YES;
    }
    return static_cast<Http*>(self)->answer(connection, method, *request);
  }

  MHD_Result answer(MHD_Connection* connection, std::string_view method, Request& request) {
    const std::string_view target = request.target;
    const auto question = target.find('?');
    const std::string path = percentDecoded(target.substr(0, question), PlusSign::Kept);
    StandinAnswer answer{404, "text/plain; charset=utf-8", ""};
    const bool lookup = (method == "GET" || method == "HEAD") && path == "/IDcard";
    if (lookup) {
      if (server_.delay_.count() > 0 && !request.waited) {
        request.waited = true;
        MHD_suspend_connection(connection);
        resumeLater(connection, Clock::now() + server_.delay_);
        return MHD_YES;
      }
      const char* authorization =
          MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_AUTHORIZATION);
      const std::string_view query =
          question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
      answer = server_.service_.answer(authorization == nullptr ? "" : authorization,
                                       queryValue(query, "cardno"));
    }
    MHD_Response* response = MHD_create_response_from_buffer(answer.body.size(), answer.body.data(),
                                                             MHD_RESPMEM_MUST_COPY);
    if (response == nullptr) return MHD_NO;
    const bool described = MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE,
                                                   answer.contentType.c_str()) == MHD_YES;
    const MHD_Result queued =
        described ? MHD_queue_response(connection, static_cast<unsigned>(answer.status), response)
                  : MHD_NO;
    MHD_destroy_response(response);
    request.lookupAnswered = lookup && queued == MHD_YES;
    return queued;
  }

  // Called on the polling thread as each connection opens and closes.
  static void track(void* self, MHD_Connection* connection, void** socketContext,
                    MHD_ConnectionNotificationCode code) {
    auto& http = *static_cast<Http*>(self);
    if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
      auto* state = static_cast<Connection*>(*socketContext);
      *socketContext = nullptr;
      if (state == nullptr) return;
      --http.open_;
      http.waiting_.erase(state->waitingSince);
      delete state;
      return;
    }
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    auto* state = new Connection{info == nullptr ? -1 : info->connect_fd};
    *socketContext = state;
    ++http.open_;
    if (http.server_.connectionOpened_) http.server_.connectionOpened_();
    http.startWaiting(connection);
    if (http.open_ >= http.server_.limits_.connections) http.dropLongestWaiting();
  }

  static Connection* stateOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info == nullptr ? nullptr : static_cast<Connection*>(info->socket_context);
  }

  void startWaiting(MHD_Connection* connection) {
    Connection* state = stateOf(connection);
    if (state == nullptr || state->socket < 0) return;
    waiting_.erase(state->waitingSince);
    state->waitingSince = ++waitingCount_;
    waiting_.emplace(state->waitingSince, state->socket);
  }

  void stopWaiting(MHD_Connection* connection) {
    Connection* state = stateOf(connection);
    if (state == nullptr) return;
    waiting_.erase(state->waitingSince);
    state->waitingSince = 0;
  }

  // The last slot is taken: the connection that has waited longest for a request head makes
  // room for the next. Shutting its socket down makes the library see it end and close it.
  void dropLongestWaiting() {
    if (waiting_.empty()) return;
    shutdown(waiting_.begin()->second, SHUT_RDWR);
    waiting_.erase(waiting_.begin());
  }

  // The connection is suspended already: taking it back any time after is safe.
  void resumeLater(MHD_Connection* connection, Clock::time_point when) {
    {
      const std::lock_guard lock(mutex_);
      if (!closing_) {
        due_.emplace(when, connection);
        dueChanged_.notify_all();
        return;
      }
    }
    MHD_resume_connection(connection);
  }

  void resumeWhenDue() {
    std::unique_lock lock(mutex_);
    while (true) {
      if (due_.empty()) {
        if (closing_) return;
        dueChanged_.wait(lock);
        continue;
      }
      const auto first = due_.begin();
      if (!closing_ && first->first > Clock::now()) {
        dueChanged_.wait_until(lock, first->first);
        continue;
      }
      MHD_Connection* connection = first->second;
      due_.erase(first);
      // Not under the lock: the polling thread may be waiting for it in resumeLater.
      lock.unlock();
      MHD_resume_connection(connection);
      lock.lock();
    }
  }

  StandinServer& server_;
  std::unique_ptr<MHD_Daemon, DaemonStop> daemon_;
  // Used on the polling thread only: the connections open, and the sockets of those waiting
  // for a request head, longest waiting first.
  std::size_t open_ = 0;
  std::uint64_t waitingCount_ = 0;
  std::map<std::uint64_t, int> waiting_;
  std::mutex mutex_;
  std::condition_variable dueChanged_;
  std::multimap<Clock::time_point, MHD_Connection*> due_;
  bool closing_ = false;
  std::thread resumer_;
};

StandinServer::StandinServer(StandinService service, std::chrono::milliseconds delay,
                             ServerLimits limits)
    : service_(std::move(service)), delay_(delay), limits_(limits) {}

StandinServer::~StandinServer() { stop(); }

bool StandinServer::tlsAvailable() { return MHD_is_feature_supported(MHD_FEATURE_TLS) == MHD_YES; }

int StandinServer::listen(int port) {
  if (http_ || port < 0 || port > 65535) return -1;
  auto http = std::make_unique<Http>(*this);
  const int bound = http->start(port);
  if (bound < 0) return -1;
  http_ = std::move(http);
  return bound;
}

bool StandinServer::serve() {
  std::unique_lock lock(mutex_);
  if (!http_) return false;
  stopped_.wait(lock, [this] { return stopping_; });
  return true;
}

void StandinServer::stop() {
  if (http_) http_->close();
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
}

}  // namespace idq
