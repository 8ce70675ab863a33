// The local stand-in for the card lookup service: GET /IDcard?cardno=... on 127.0.0.1.
//
//   idcard-standin --code-file FILE [--port N] [--empty-body | --not-json] [--delay-ms N]
//                  [--log-lookups] [--most-connections N] [--idle-seconds N]
//
// The code is read from FILE (first line), so it never shows in a process list. --port 0 (the
// default) takes a free port. Once listening it prints "port N" on a line of its own.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "standin/StandinServer.h"
#include "standin/StandinService.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: idcard-standin --code-file FILE [--port N] [--empty-body | --not-json] "
               "[--delay-ms N] [--log-lookups] [--most-connections N] [--idle-seconds N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string codeFile;
  int port = 0;
  int delayMs = 0;
  bool logLookups = false;
  idq::ServerLimits limits;
  idq::AnswerMode mode = idq::AnswerMode::Normal;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--code-file" && hasValue) {
      codeFile = argv[++i];
    } else if (argument == "--port" && hasValue) {
      port = std::atoi(argv[++i]);
    } else if (argument == "--delay-ms" && hasValue) {
      delayMs = std::atoi(argv[++i]);
    } else if (argument == "--most-connections" && hasValue && std::atoi(argv[i + 1]) > 0) {
      limits.connections = static_cast<unsigned>(std::atoi(argv[++i]));
    } else if (argument == "--idle-seconds" && hasValue && std::atoi(argv[i + 1]) > 0) {
      limits.idleSeconds = static_cast<unsigned>(std::atoi(argv[++i]));
    } else if (argument == "--log-lookups") {
      logLookups = true;
    } else if (argument == "--empty-body") {
      mode = idq::AnswerMode::EmptyBody;
    } else if (argument == "--not-json") {
      mode = idq::AnswerMode::NotJson;
    } else {
      return usage();
    }
  }
  std::string code;
  if (std::ifstream in(codeFile); !in || !std::getline(in, code) || code.empty()) {
    std::fprintf(stderr, "idcard-standin: cannot read a code from %s\n", codeFile.c_str());
    return usage();
  }
  if (!code.empty() && code.back() == '\r') code.pop_back();

  idq::StandinServer server(idq::StandinService(code, mode), std::chrono::milliseconds(delayMs),
                            limits);
  // One line per lookup answered, for tests that count the requests.
  if (logLookups) {
    server.setLookupAnswered([] {
      std::printf("lookup\n");
      std::fflush(stdout);
    });
  }
  const int bound = server.listen(port);
  if (bound <= 0) {
    std::fprintf(stderr, "idcard-standin: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  std::printf("port %d\n", bound);
  std::fflush(stdout);
  return server.serve() ? 0 : 1;
}
