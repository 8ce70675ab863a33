/*
 * Makes a short-lived certificate authority and a server certificate signed by it, and can join
 * the authority to the system's CA bundle. The constructor settles the paths, writes the extension
 * file and then runs openssl up to three times. Whether all of it worked is kept in one flag,
 * which the bundle method checks before it reads anything.
 */
#include "tests/kit/TestAuthority.h"

#include <chrono>
#include <fstream>
#include <vector>

#include "tests/kit/ChildProcess.h"

namespace idq::kit {
namespace {

constexpr const char* kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";

// False alike when openssl cannot be started, does not end within 20 seconds or ends with another
// status than 0.
bool runOpenssl(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"openssl"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ChildProcess openssl;
  int status = -1;
  return openssl.start(argv, {}, "", "") && openssl.waitExit(std::chrono::seconds(20), status) &&
         status == 0;
}

}  // namespace

TestAuthority::TestAuthority() {
  authorityPath_ = folder_.filePath("authority.pem");
  certificatePath_ = folder_.filePath("server.pem");
  keyPath_ = folder_.filePath("server-key.pem");
  const std::string authorityKey = folder_.filePath("authority-key.pem");
  const std::string request = folder_.filePath("server.csr");
  const std::string extensions = folder_.filePath("server.ext");
  // The unnamed stream closes at the end of this statement, so the file is complete before openssl
  // reads it.
  std::ofstream(extensions) << "basicConstraints = critical, CA:FALSE\n"
                               "keyUsage = critical, digitalSignature\n"
                               "extendedKeyUsage = serverAuth\n"
                               "subjectAltName = IP:127.0.0.1, DNS:localhost\n";
  const std::vector<std::string> newKey = {"-newkey", "ec", "-pkeyopt",
                                           "ec_paramgen_curve:prime256v1", "-nodes"};
  std::vector<std::string> authority = {"req", "-x509"};
  authority.insert(authority.end(), newKey.begin(), newKey.end());
  authority.insert(authority.end(), {"-keyout", authorityKey, "-out", authorityPath_, "-days", "2",
                                     "-subj", "/CN=idcard-query test authority", "-addext",
                                     "basicConstraints=critical,CA:TRUE", "-addext",
                                     "keyUsage=critical,keyCertSign,cRLSign"});
  std::vector<std::string> server = {"req"};
  server.insert(server.end(), newKey.begin(), newKey.end());
  server.insert(server.end(), {"-keyout", keyPath_, "-out", request, "-subj", "/CN=127.0.0.1"});
  // The order counts: signing needs the authority's certificate and key from the first run and the
  // request from the second. The first failure skips the rest.
  made_ = runOpenssl(authority) && runOpenssl(server) &&
          runOpenssl({"x509", "-req", "-in", request, "-CA", authorityPath_, "-CAkey", authorityKey,
                      "-set_serial", "2", "-days", "2", "-extfile", extensions, "-out",
                      certificatePath_});
}

std::string TestAuthority::systemBundleWithAuthority() const {
  if (!made_) return {};
  const std::string path = folder_.filePath("bundle.pem");
  const std::string system = readFile(kSystemBundle);
  const std::string own = readFile(authorityPath_);
  if (system.empty() || own.empty()) return {};
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // A PEM header must begin its own line, so a newline goes between when the system's bundle does
  // not end in one.
  out << system << (system.back() == '\n' ? "" : "\n") << own;
  // Closing first flushes the data, so the check below also sees a write that failed late.
  out.close();
  return out ? path : std::string();
}

}  // namespace idq::kit
