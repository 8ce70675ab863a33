#include "tests/kit/StandinProcess.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

namespace idq::kit {

bool StandinProcess::start(const std::string& path, const std::string& folder,
                           const std::string& code, const std::vector<std::string>& switches) {
  port_ = -1;
  secure_ = std::find(switches.begin(), switches.end(), "--tls-cert") != switches.end();
  const std::string codeFile = folder + "/code";
  std::ofstream(codeFile) << code << "\n";
  std::vector<std::string> argv = {path, "--code-file", codeFile};
  argv.insert(argv.end(), switches.begin(), switches.end());
  outputPath_ = folder + "/standin.out";
  const std::string& out = outputPath_;
  if (!process_.start(argv, {}, out, folder + "/standin.err")) return false;
  // It prints "port N" on a line of its own once it listens.
  return waitFor(
      [&] {
        const std::string printed = readFile(out);
        const auto at = printed.find("port ");
        if (at != std::string::npos && printed.find('\n', at) != std::string::npos)
          port_ = std::atoi(printed.c_str() + at + 5);
        return port_ > 0;
      },
      std::chrono::seconds(10));
}

std::string StandinProcess::address() const {
  return (secure_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_);
}

}  // namespace idq::kit
