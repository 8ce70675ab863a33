// A link with latency in front of a loopback port, for trying programs by hand over it:
//
//   idq-latency-link --target PORT [--delay-ms N]
//
// It prints "port N" once it listens on 127.0.0.1, and relays until it is stopped. N is the
// one-way delay, 25 ms when not given.
#include <signal.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <string_view>

#include "bench/link/LatencyLink.h"

namespace {

// The whole number the text spells, from `lowest` to `highest`; -1 otherwise.
int wholeNumber(std::string_view text, int lowest, int highest) {
  int value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < lowest ||
      value > highest) {
    return -1;
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  int target = -1;
  int delayMs = 25;
  for (int at = 1; at + 1 < argc; at += 2) {
    const std::string_view option = argv[at];
    if (option == "--target") {
      target = wholeNumber(argv[at + 1], 1, 65535);
    } else if (option == "--delay-ms") {
      delayMs = wholeNumber(argv[at + 1], 0, 60'000);
    } else {
      delayMs = -1;
    }
  }
  if (argc % 2 == 0 || target < 0 || delayMs < 0) {
    std::fprintf(stderr, "usage: idq-latency-link --target PORT [--delay-ms 0..60000]\n");
    return 2;
  }
  sigset_t stopping;
  sigemptyset(&stopping);
  sigaddset(&stopping, SIGINT);
  sigaddset(&stopping, SIGTERM);
  // Blocked before the relay's thread starts, so that only sigwait sees them.
  pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
  const idq::bench::LatencyLink link(target, std::chrono::milliseconds(delayMs));
  if (link.port() < 0) {
    std::fprintf(stderr, "idq-latency-link: cannot listen on 127.0.0.1\n");
    return 1;
  }
  std::printf("port %d\n", link.port());
  std::fflush(stdout);
  int received = 0;
  sigwait(&stopping, &received);
  return 0;
}
