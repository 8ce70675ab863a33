// A connection opened ahead of a lookup, over HTTP and HTTPS: nothing is sent on it, the lookup
// takes it, one closed by its peer gives way to a fresh one, and none is opened while another
// stands or again within 10 s. The connections made ahead, the kept ones and the CA store are
// the process's, so every case runs in a fresh process and says by its exit status what went
// wrong.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/kit/LoopbackClient.h"
#include "tests/kit/LoopbackServer.h"
#include "web/WebRequest.h"
#include "web/detail/ConnectAhead.h"

namespace idq {
namespace {

using namespace std::chrono_literals;
using kit::LoopbackServer;
using kit::Reply;
using kit::TestCertificate;

using Clock = std::chrono::steady_clock;
constexpr unsigned kCaseSeconds = 30;

// A relay on 127.0.0.1 in front of a loopback server that counts the connections it takes in
// and closes the first `closeAtOnce` of them unread, as a service does with a connection left
// idle too long; the others are relayed both ways. Every wait is bounded; the destructor ends
// it all.
class CountingFront {
 public:
  CountingFront(int targetPort, int closeAtOnce) : target_(targetPort), closeAtOnce_(closeAtOnce) {
    listener_ = kit::listenLoopback(16, port_);
    if (listener_ >= 0) acceptor_ = std::thread([this] { acceptAll(); });
  }
  ~CountingFront() {
    stopping_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    for (std::thread& relay : relays_) relay.join();
    if (listener_ >= 0) close(listener_);
  }
  CountingFront(const CountingFront&) = delete;
  CountingFront& operator=(const CountingFront&) = delete;

  [[nodiscard]] std::string address(bool secure) const {
    return std::string(secure ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
  }
  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] int accepted() const { return accepted_.load(); }
  [[nodiscard]] int closedAtOnce() const { return closed_.load(); }

  // Waits up to 5 s for the count to reach `count`; false when it did not.
  template <typename Count>
  [[nodiscard]] bool waitFor(Count count, int wanted) const {
    const auto deadline = Clock::now() + 5s;
    while ((this->*count)() < wanted) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

 private:
  void acceptAll() {
    while (!stopping_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (poll(&waiting, 1, 50) <= 0) continue;
      const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      if (accepted_++ < closeAtOnce_) {
        close(client);
        ++closed_;
        continue;
      }
      relays_.emplace_back([this, client] { relay(client); });
    }
  }

  void relay(int client) {
    const int server = kit::connectLoopback(target_);
    if (server >= 0) {
      pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      char buffer[16384];
      bool open = true;
      while (open && !stopping_) {
        if (poll(ends, 2, 50) <= 0) continue;
        for (int side = 0; side < 2 && open; ++side) {
          if (ends[side].revents == 0) continue;
          const ssize_t got = recv(ends[side].fd, buffer, sizeof buffer, 0);
          open = got > 0 && send(ends[1 - side].fd, buffer, static_cast<std::size_t>(got),
                                 MSG_NOSIGNAL) == got;
        }
      }
    }
    if (server >= 0) close(server);
    close(client);
  }

  int target_;
  int closeAtOnce_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  std::atomic<int> closed_{0};
  std::vector<std::thread> relays_;
  std::thread acceptor_;
};

// An answer that keeps the connection open, as a service does by default.
Reply keptReply(const std::string& body) {
  return Reply{
      "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body, 0,
      Reply::Then::KeepOpen};
}

// Whether this process holds a socket connected to the loopback port, each of them closed on
// exec, so that no program it starts inherits the connection.
bool connectedClosingOnExec(int port) {
  int found = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int descriptor = std::atoi(entry.path().filename().c_str());
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
        peer.sin_family != AF_INET || ntohs(peer.sin_port) != port) {
      continue;
    }
    if ((fcntl(descriptor, F_GETFD) & FD_CLOEXEC) == 0) return false;
    ++found;
  }
  return found > 0;
}

// A gate for a lone request, let go as the request reaches it.
class OpenLoneGate final : public WebSendGate {
 public:
  Verdict awaitSend(Clock::time_point) override { return Verdict::Send; }
  [[nodiscard]] std::chrono::milliseconds loneHold() const override { return 5000ms; }
};

// One lookup of the number at the service's address, held at `gate` once connected when one is
// given; whether it gave the service's answer.
bool answered(const std::string& serviceAddress, WebSendGate* gate = nullptr) {
  Text cookies;
  Text failure;
  WebRequestParameters parameters;
  parameters.cookies = &cookies;
  parameters.redirects = Redirects::DoNotFollow;
  parameters.failure = &failure;
  parameters.sendGate = gate;
  const Bytes body =
      WebRequest(Text(serviceAddress + "/lookup?idcard=110101199003071234"), parameters);
  if (body == Bytes(std::string_view("answer"))) return true;
  std::fprintf(stderr, "no answer: %.*s\n", static_cast<int>(failure.view().size()),
               failure.view().data());
  return false;
}

// The service over HTTPS with a certificate of its own, trusted alone; or over plain HTTP.
struct Service {
  explicit Service(bool secure)
      : secure(secure),
        server([](const std::string&) { return keptReply("answer"); },
               secure ? &certificate : nullptr) {}

  [[nodiscard]] bool ready() const {
    return server.port() > 0 &&
           (!secure || (certificate.made() &&
                        setenv("CURL_CA_BUNDLE", certificate.certificatePath().c_str(), 1) == 0));
  }

  bool secure;
  TestCertificate certificate;
  LoopbackServer server;
};

int lookupTakesTheConnectionMadeAhead(bool secure) {
  alarm(kCaseSeconds);
  Service service(secure);
  CountingFront front(service.server.port(), 0);
  if (!service.ready()) return 2;
  if (!ConnectWebAhead(Text(front.address(secure)))) return 3;
  if (!front.waitFor(&CountingFront::accepted, 1)) return 4;
  if (!connectedClosingOnExec(front.port())) return 10;
  // Asked again while it stands, nothing more is opened.
  if (ConnectWebAhead(Text(front.address(secure)))) return 5;
  if (!service.server.requests().empty()) return 6;
  if (!answered(front.address(secure))) return 7;
  if (service.server.requests().size() != 1u) return 8;
  return front.accepted() == 1 ? 0 : 9;
}

// A request held at a lone request's gate (a window's next lookup) takes the connection made
// ahead, and the next one the connection kept.
int aLoneHeldLookupTakesTheConnectionMadeAhead(bool secure) {
  alarm(kCaseSeconds);
  Service service(secure);
  CountingFront front(service.server.port(), 0);
  if (!service.ready()) return 2;
  if (!ConnectWebAhead(Text(front.address(secure)))) return 3;
  if (!front.waitFor(&CountingFront::accepted, 1)) return 4;
  OpenLoneGate gate;
  if (!answered(front.address(secure), &gate)) return 5;
  if (!answered(front.address(secure), &gate)) return 6;
  if (service.server.requests().size() != 2u) return 7;
  return front.accepted() == 1 ? 0 : 8;
}

int closedConnectionGivesWayToAFreshOne(bool secure) {
  alarm(kCaseSeconds);
  Service service(secure);
  CountingFront front(service.server.port(), 1);
  if (!service.ready()) return 2;
  if (!ConnectWebAhead(Text(front.address(secure)))) return 3;
  if (!front.waitFor(&CountingFront::closedAtOnce, 1)) return 4;
  // Closed by the peer, it is not opened again within 10 s.
  if (ConnectWebAhead(Text(front.address(secure)))) return 5;
  if (!answered(front.address(secure))) return 6;
  if (service.server.requests().size() != 1u) return 7;
  return front.accepted() == 2 ? 0 : 8;
}

int noneWhileAKeptConnectionStands(bool secure) {
  alarm(kCaseSeconds);
  Service service(secure);
  CountingFront front(service.server.port(), 0);
  if (!service.ready()) return 2;
  if (!answered(front.address(secure))) return 3;
  if (ConnectWebAhead(Text(front.address(secure)))) return 4;
  if (!answered(front.address(secure))) return 5;
  if (service.server.requests().size() != 2u) return 6;
  return front.accepted() == 1 ? 0 : 7;
}

// A host given by name: the connection made ahead is taken, and libcurl is told the address it
// went to rather than looking the name up again; an address given as such needs no telling.
int aNamedHostIsTakenAtTheAddressLookedUpAhead(bool secure) {
  alarm(kCaseSeconds);
  if (secure) return 0;  // the test certificate names 127.0.0.1 only
  Service service(secure);
  CountingFront front(service.server.port(), 0);
  if (!service.ready()) return 2;
  const std::string named = "http://localhost:" + std::to_string(front.port());
  if (!ConnectWebAhead(Text(named))) return 3;
  if (!front.waitFor(&CountingFront::accepted, 1)) return 4;
  if (detail::AddressAhead(detail::ConnectionKeyOf(false, Text("localhost"), front.port())) !=
      "127.0.0.1") {
    return 5;
  }
  if (!answered(named)) return 6;
  if (service.server.requests().size() != 1u) return 7;
  if (front.accepted() != 1) return 8;
  if (!ConnectWebAhead(Text(front.address(false)))) return 9;
  if (!front.waitFor(&CountingFront::accepted, 2)) return 10;
  return detail::AddressAhead(detail::ConnectionKeyOf(false, Text("127.0.0.1"), front.port()))
                 .empty()
             ? 0
             : 11;
}

[[noreturn]] void exitWith(int step) {
  if (step != 0) std::fprintf(stderr, "failed at step %d\n", step);
  std::exit(step);
}

struct Case {
  const char* name;
  int (*body)(bool secure);
};

TEST(ConnectAheadTest, EachCaseOverHttpAndHttps) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Case cases[] = {
      {"the lookup takes the connection made ahead", &lookupTakesTheConnectionMadeAhead},
      {"a lone held lookup takes it too", &aLoneHeldLookupTakesTheConnectionMadeAhead},
      {"one closed by its peer gives way to a fresh one", &closedConnectionGivesWayToAFreshOne},
      {"none while a kept connection stands", &noneWhileAKeptConnectionStands},
      {"a named host is taken at the address looked up ahead",
       &aNamedHostIsTakenAtTheAddressLookedUpAhead},
  };
  for (const Case& row : cases) {
    for (const bool secure : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (secure ? ", HTTPS" : ", HTTP"));
      EXPECT_EXIT(exitWith(row.body(secure)), ::testing::ExitedWithCode(0), "");
    }
  }
}

// Addresses a request could not be made to open nothing.
TEST(ConnectAheadTest, NothingForAnAddressARequestRefuses) {
  for (const char* address : {"", "http://", "http://a b:80", "http://127.0.0.1:65536"}) {
    SCOPED_TRACE(address);
    EXPECT_FALSE(ConnectWebAhead(Text(address)));
  }
}

}  // namespace
}  // namespace idq
