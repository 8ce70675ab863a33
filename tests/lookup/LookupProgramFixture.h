#pragma once

// The real idcard-lookup against the stand-in service or a loopback server, configured by a
// settings file in a folder of its own.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/kit/ChildProcess.h"
#include "tests/kit/SettingsFile.h"
#include "tests/kit/ShownTexts.h"
#include "tests/kit/StandinProcess.h"
#include "tests/kit/TemporaryFolder.h"

namespace idq::lookuptest {

using namespace std::chrono_literals;

constexpr const char* kCode = "5be1c0de2f3a4b5c6d7e8f9012345678";
// Numbers whose last character is their check character.
constexpr const char* kBeijing = "110101199003071233";
constexpr const char* kShenzhen = "440304198812120025";
constexpr const char* kDongcheng1949 = "11010519491231002X";
// Group 1 is 10: the heading.
constexpr const char* kFailsTheDigitGroups = "101010199003071233";

inline const std::string kBeijingLines =
    kit::resultLines(kit::kLabelsUtf8, kit::beijingAnswer(kBeijing), "\n");
inline const std::string kShenzhenLines =
    kit::resultLines(kit::kLabelsUtf8, kit::shenzhenAnswer(kShenzhen), "\n");
inline const std::string kHeadingLine = kit::kHeadingLineUtf8;
inline const std::string kNotice = kit::kNoticeUtf8 + "\n";
// Why a number is not looked up, as a block and a line of standard error say it in English.
inline const std::string kDigitGroupsRefusal =
    "the number's digit groups are out of range: the answer would show only the heading\n";
inline const std::string kCheckCharacterRefusal =
    "the last character is not the check character of this number (a typing error?); --any "
    "sends it all the same\n";

// A block as printed: the line naming the number, then what the label shows.
inline std::string block(const std::string& firstLine, const std::string& lines) {
  return firstLine + "\n" + lines;
}

// How many times `part` occurs in `text`.
inline std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The value of cardno in a request's first line, as sent.
inline std::string cardNumberOf(const std::string& request) {
  const auto at = request.find("cardno=");
  if (at == std::string::npos) return {};
  return request.substr(at + 7, request.find_first_of(" &\r\n", at + 7) - at - 7);
}

inline std::string httpReply(int status, const std::string& body,
                             const std::string& extraHeaderLines = "") {
  return "HTTP/1.1 " + std::to_string(status) +
         " Status\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaderLines +
         "Connection: close\r\n\r\n" + body;
}

// An HTTP server on 127.0.0.1 that serves each connection on a thread of its own, so that
// several lookups are under way at once and the handler may hold one answer back while it
// gives others. Every wait is bounded; the destructor stops it.
class ConcurrentServer {
 public:
  // Gives the whole reply for a request's card number.
  using Handler = std::function<std::string(const std::string& cardNumber)>;

  explicit ConcurrentServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 64) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptAll(); });
  }
  ~ConcurrentServer() {
    stopping_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    for (std::thread& connection : connections_) connection.join();
    if (listener_ >= 0) close(listener_);
  }
  ConcurrentServer(const ConcurrentServer&) = delete;
  ConcurrentServer& operator=(const ConcurrentServer&) = delete;

  [[nodiscard]] std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The card numbers asked for, in the order the requests came.
  [[nodiscard]] std::vector<std::string> numbers() const {
    const std::lock_guard lock(mutex_);
    return numbers_;
  }
  [[nodiscard]] std::size_t answered() const { return answered_.load(); }

 private:
  void acceptAll() {
    while (!stopping_) {
      pollfd watched{listener_, POLLIN, 0};
      if (poll(&watched, 1, 50) <= 0) continue;
      const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection >= 0) connections_.emplace_back([this, connection] { serve(connection); });
    }
  }

  void serve(int connection) {
    const timeval limit{10, 0};
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    const std::string number = cardNumberOf(request);
    {
      const std::lock_guard lock(mutex_);
      numbers_.push_back(number);
    }
    const std::string reply = handler_(number);
    (void)!send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
    ++answered_;
    close(connection);
  }

  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> answered_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> numbers_;
  std::thread acceptor_;
  std::vector<std::thread> connections_;
};

// A gate the server's handler waits at (at most 20 s) until the test opens it.
class Gate {
 public:
  void open() {
    {
      const std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  void pass() {
    std::unique_lock lock(mutex_);
    opened_.wait_for(lock, 20s, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class LookupProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(configFolder());
    chmod((folder_.path() + "/config").c_str(), 0700);
    chmod(configFolder().c_str(), 0700);
  }

  std::string configFolder() const { return folder_.path() + "/config/idcard-query"; }

  // Starts the stand-in with the switches and points the settings at it.
  void startStandin(const std::vector<std::string>& switches = {}) {
    ASSERT_TRUE(standin_.start(IDQ_STANDIN_PATH, folder_.path(), kCode, switches));
    writeSettings(kCode, standin_.address());
  }

  void writeSettings(const std::string& code, const std::string& address) {
    ASSERT_FALSE(kit::writeSettingsFile(folder_.path() + "/config", code, address).empty());
  }

  std::map<std::string, std::string> environment(const std::string& language) const {
    std::map<std::string, std::string> variables = {{"XDG_CONFIG_HOME", folder_.path() + "/config"},
                                                    {"LANG", language},
                                                    {"LC_ALL", ""},
                                                    {"LC_MESSAGES", ""}};
    for (const auto& [name, value] : overrides_) variables[name] = value;
    return variables;
  }

  // The program's command line, through a shell that gives it `input` (when not null) as
  // standard input and applies `redirection` (such as ">&-").
  std::vector<std::string> commandLine(const std::vector<std::string>& arguments, const char* input,
                                       const std::string& redirection = "") {
    std::vector<std::string> argv = {IDQ_LOOKUP_PATH};
    if (input != nullptr || !redirection.empty()) {
      const std::string inputPath = folder_.filePath("input");
      std::ofstream(inputPath, std::ios::binary | std::ios::trunc) << (input ? input : "");
      argv = {"/bin/sh", "-c",      "f=$1; shift; exec \"$@\" < \"$f\" " + redirection,
              "sh",      inputPath, IDQ_LOOKUP_PATH};
    }
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
  }

  // Runs the program with the arguments and, when `input` is given, that standard input.
  // Messages come in English unless `language` names another.
  Outcome run(const std::vector<std::string>& arguments, const char* input = nullptr,
              const std::string& language = "C.UTF-8") {
    return runTo(commandLine(arguments, input), folder_.filePath("out"), language);
  }

  // As run, with standard output sent to `outPath` (read back unless it is a device).
  Outcome runTo(const std::vector<std::string>& argv, const std::string& outPath,
                const std::string& language = "C.UTF-8", const std::string& errPath = "") {
    const std::string err = errPath.empty() ? folder_.filePath("err") : errPath;
    kit::ChildProcess program;
    Outcome outcome;
    EXPECT_TRUE(program.start(argv, environment(language), outPath, err));
    EXPECT_TRUE(program.waitExit(60s, outcome.status)) << "the program did not end";
    if (outPath.rfind("/dev/", 0) != 0) outcome.out = kit::readFile(outPath);
    if (err.rfind("/dev/", 0) != 0) outcome.err = kit::readFile(err);
    EXPECT_EQ(outcome.out.find(kCode), std::string::npos) << "the code must never show";
    EXPECT_EQ(outcome.err.find(kCode), std::string::npos) << "the code must never show";
    return outcome;
  }

  kit::TemporaryFolder folder_;
  kit::StandinProcess standin_;
  // Variables set for the program on top of those above.
  std::map<std::string, std::string> overrides_;
};

}  // namespace idq::lookuptest
