// One process's first lookup, for the trust benchmark: prints the milliseconds from the start
// of main to the whole answer, with the CA store loaded ahead ("ahead": PrepareWebTrustFor at
// the start, as the command line does) or by the handshake itself ("late"). WAIT-MS stands for
// a connect to a distant service: the process waits that long, idle, before its request.
//   idq_first_lookup ahead|late URL BODY-LENGTH WAIT-MS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "web/WebRequest.h"

int main(int argc, char** argv) {
  const auto start = std::chrono::steady_clock::now();
  if (argc != 5) return 2;
  const std::string mode = argv[1];
  const idq::Text address(argv[2]);
  if (mode == "ahead") idq::PrepareWebTrustFor(address);
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[4])));
  idq::Text failure;
  idq::WebRequestParameters parameters;
  parameters.failure = &failure;
  const idq::Bytes body = idq::WebRequest(address, parameters);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!failure.isEmpty() || body.length() != std::atoi(argv[3])) {
    std::fprintf(stderr, "the lookup failed: %.*s\n", static_cast<int>(failure.view().size()),
                 failure.view().data());
    return 1;
  }
  std::printf("%.3f\n", ms);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
