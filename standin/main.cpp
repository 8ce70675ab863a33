// The local stand-in for the card lookup service: GET /IDcard?cardno=... on 127.0.0.1, over
// HTTP or, with --tls-cert and --tls-key, HTTPS. See standinUsage() for the switches.
//
// The code is read from FILE (first line), so it never shows in a process list. --port 0 (the
// default) takes a free port. Once listening it prints "port N" on a line of its own.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "standin/StandinOptions.h"
#include "standin/StandinServer.h"
#include "standin/StandinService.h"

namespace {

// The whole file, or nothing when it cannot be read or is empty.
std::string wholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

// Prints one line to standard output at once, for tests that count them.
void printLine(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const idq::ParsedOptions parsed = idq::parseStandinOptions(arguments);
  if (parsed.outcome == idq::OptionsOutcome::Help) {
    std::fputs(idq::standinUsage().data(), stdout);
    return 0;
  }
  if (parsed.outcome == idq::OptionsOutcome::Refused) {
    std::fprintf(stderr, "idcard-standin: %s\n", parsed.fault.c_str());
    return 2;
  }
  const idq::StandinOptions& options = parsed.options;

  std::string code;
  if (std::ifstream in(options.codeFile); !in || !std::getline(in, code) || code.empty()) {
    std::fprintf(stderr, "idcard-standin: cannot read a code from --code-file %s\n",
                 options.codeFile.c_str());
    return 2;
  }
  if (code.back() == '\r') code.pop_back();

  idq::StandinServer server(idq::StandinService(code, options.mode), options.delay, options.limits);
  if (!options.certificateFile.empty()) {
    if (!idq::StandinServer::tlsAvailable()) {
      std::fprintf(stderr, "idcard-standin: this libmicrohttpd was built without TLS\n");
      return 1;
    }
    idq::ServerTls tls{wholeFile(options.certificateFile), wholeFile(options.keyFile)};
    if (tls.certificatePem.empty() || tls.keyPem.empty()) {
      const bool certificate = tls.certificatePem.empty();
      std::fprintf(stderr, "idcard-standin: cannot read %s %s\n",
                   certificate ? "--tls-cert" : "--tls-key",
                   (certificate ? options.certificateFile : options.keyFile).c_str());
      return 2;
    }
    server.setTls(std::move(tls));
  }
  if (options.logLookups) server.setLookupAnswered([] { printLine("lookup"); });
  if (options.logConnections) server.setConnectionOpened([] { printLine("connection"); });
  const int bound = server.listen(options.port);
  if (bound <= 0) {
    std::fprintf(
        stderr, "idcard-standin: cannot listen on 127.0.0.1:%d%s\n", options.port,
        options.certificateFile.empty() ? "" : " (or the certificate and key do not load)");
    return 1;
  }
  std::printf("port %d\n", bound);
  std::fflush(stdout);
  return server.serve() ? 0 : 1;
}
