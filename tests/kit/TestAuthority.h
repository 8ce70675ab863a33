#pragma once

#include <string>

#include "tests/kit/TemporaryFolder.h"

namespace idq::kit {

// A certificate authority of its own and a server certificate it signed for 127.0.0.1 and
// localhost, made with the openssl program in a temporary folder that goes at the end. A
// client that trusts the authority accepts the server as it would a real one.
class TestAuthority {
 public:
  TestAuthority();
  TestAuthority(const TestAuthority&) = delete;
  TestAuthority& operator=(const TestAuthority&) = delete;

  [[nodiscard]] bool made() const { return made_; }
  // The authority's certificate, PEM: what a client is to trust.
  [[nodiscard]] const std::string& authorityPath() const { return authorityPath_; }
  // The server's certificate and its private key, PEM.
  [[nodiscard]] const std::string& certificatePath() const { return certificatePath_; }
  [[nodiscard]] const std::string& keyPath() const { return keyPath_; }
  // A copy of the system's CA bundle with the authority appended, as a user's store would be
  // with it added; its path, or empty when it cannot be made.
  [[nodiscard]] std::string systemBundleWithAuthority() const;

 private:
  TemporaryFolder folder_;
  std::string authorityPath_;
  std::string certificatePath_;
  std::string keyPath_;
  bool made_ = false;
};

}  // namespace idq::kit
