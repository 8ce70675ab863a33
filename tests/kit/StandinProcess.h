#pragma once

#include <string>
#include <vector>

#include "tests/kit/ChildProcess.h"

namespace idq::kit {

// The stand-in service run as its own program on a free loopback port, with its code in a
// file. The destructor stops it.
class StandinProcess {
 public:
  // Starts the program at `path` with the switches, keeping its files in `folder`; true once
  // it has reported its port, which it must do within 10 s.
  bool start(const std::string& path, const std::string& folder, const std::string& code,
             const std::vector<std::string>& switches = {});
  void stop() { process_.stop(); }
  // The port it listens on, or -1.
  [[nodiscard]] int port() const { return port_; }
  // "http://127.0.0.1:<port>", or https when it was started with --tls-cert.
  [[nodiscard]] std::string address() const;
  // Its standard output so far: "port N", then what --log-lookups and --log-connections print.
  [[nodiscard]] std::string output() const { return readFile(outputPath_); }

 private:
  ChildProcess process_;
  std::string outputPath_;
  int port_ = -1;
  bool secure_ = false;
};

}  // namespace idq::kit
