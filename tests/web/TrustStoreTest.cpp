// The CA store as a bundle named in CURL_CA_BUNDLE makes it, hostile bundles among them. The
// store is loaded once per process, so every row runs in a fresh one, bounded by an alarm: a
// load that hangs is killed by it and fails the row.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/kit/LoopbackServer.h"
#include "tests/kit/TemporaryFolder.h"
#include "web/WebRequest.h"

namespace idq {
namespace {

using kit::LoopbackServer;
using kit::okReply;
using kit::TemporaryFolder;
using kit::TestCertificate;

constexpr unsigned kRowSeconds = 10;
constexpr const char* kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";

// What the bundle named in a row is made of: a path in the folder, or one outside it.
using MakeBundle = std::string (*)(const TemporaryFolder& folder,
                                   const TestCertificate& certificate);

struct Row {
  const char* name;
  MakeBundle make;
  // The HTTPS lookup's failure text; empty when it is answered.
  const char* failure;
};

std::string fifo(const TemporaryFolder& folder, const TestCertificate&) {
  const std::string path = folder.filePath("fifo.pem");
  return mkfifo(path.c_str(), 0600) == 0 ? path : std::string();
}

std::string linkToFifo(const TemporaryFolder& folder, const TestCertificate& certificate) {
  const std::string target = fifo(folder, certificate);
  const std::string path = folder.filePath("link.pem");
  return !target.empty() && symlink(target.c_str(), path.c_str()) == 0 ? path : std::string();
}

std::string deviceOfZeros(const TemporaryFolder&, const TestCertificate&) { return "/dev/zero"; }

std::string folderItself(const TemporaryFolder& folder, const TestCertificate&) {
  return folder.path();
}

std::string seventeenMebibytes(const TemporaryFolder& folder, const TestCertificate& certificate) {
  const std::string path = folder.filePath("large.pem");
  std::filesystem::copy_file(certificate.certificatePath(), path);
  std::error_code failed;
  std::filesystem::resize_file(path, 17u << 20, failed);
  return failed ? std::string() : path;
}

std::string emptyFile(const TemporaryFolder& folder, const TestCertificate&) {
  const std::string path = folder.filePath("empty.pem");
  std::ofstream{path};
  return path;
}

// A PEM file with a private key and no certificate.
std::string keyOnly(const TemporaryFolder&, const TestCertificate& certificate) {
  return certificate.keyPath();
}

std::string missingFile(const TemporaryFolder& folder, const TestCertificate&) {
  return folder.filePath("missing.pem");
}

std::string testCa(const TemporaryFolder&, const TestCertificate& certificate) {
  return certificate.certificatePath();
}

// The system bundle with the test CA after it: the size of store a user loads.
std::string systemBundleAndTestCa(const TemporaryFolder& folder,
                                  const TestCertificate& certificate) {
  const std::string path = folder.filePath("bundle.pem");
  std::ofstream out(path, std::ios::binary);
  out << std::ifstream(kSystemBundle, std::ios::binary).rdbuf() << "\n"
      << std::ifstream(certificate.certificatePath(), std::ios::binary).rdbuf();
  return out.good() ? path : std::string();
}

const Row kRows[] = {
    {"a FIFO", fifo, "the file named in CURL_CA_BUNDLE is not a CA bundle (it is a FIFO)"},
    {"a link to a FIFO", linkToFifo,
     "the file named in CURL_CA_BUNDLE is not a CA bundle (it is a FIFO)"},
    {"/dev/zero", deviceOfZeros,
     "the file named in CURL_CA_BUNDLE is not a CA bundle (it is a device)"},
    {"a folder", folderItself,
     "the file named in CURL_CA_BUNDLE is not a CA bundle (it is a folder)"},
    {"a file of 17 MiB", seventeenMebibytes,
     "the file named in CURL_CA_BUNDLE is not a CA bundle (it is larger than 16 MiB)"},
    {"an empty file", emptyFile, "the file named in CURL_CA_BUNDLE holds no usable certificate"},
    {"a PEM with no certificate", keyOnly,
     "the file named in CURL_CA_BUNDLE holds no usable certificate"},
    {"a missing file", missingFile,
     "the file named in CURL_CA_BUNDLE cannot be read (No such file or directory)"},
    {"the test CA", testCa, ""},
    {"the system bundle and the test CA", systemBundleAndTestCa, ""},
};

// The body and the failure text of one lookup.
Bytes lookUp(const std::string& url, Text& failure) {
  WebRequestParameters parameters;
  parameters.failure = &failure;
  return WebRequest(Text(url), parameters);
}

std::string shown(const Text& text) { return std::string(text.view()); }

// In the fresh process: the bundle is made and named, the store's load started, and then a
// plain HTTP lookup is answered whatever the bundle, and an HTTPS one gives the row's outcome.
int runRow(const Row& row) {
  alarm(kRowSeconds);
  TemporaryFolder folder;
  TestCertificate certificate;
  if (!certificate.made()) return 2;
  const std::string bundle = row.make(folder, certificate);
  if (bundle.empty() || setenv("CURL_CA_BUNDLE", bundle.c_str(), 1) != 0) return 3;
  PrepareWebTrust();
  const LoopbackServer plain([](const std::string&) { return okReply("plain"); });
  Text failure;
  if (lookUp(plain.url("/q"), failure) != Bytes(std::string_view("plain"))) {
    std::fprintf(stderr, "plain HTTP: %s\n", shown(failure).c_str());
    return 4;
  }
  const LoopbackServer secure([](const std::string&) { return okReply("secure"); }, &certificate);
  const Bytes body = lookUp(secure.url("/q"), failure);
  const std::string expected = row.failure;
  const bool right = expected.empty()
                         ? body == Bytes(std::string_view("secure")) && failure.isEmpty()
                         : body.isEmpty() && shown(failure) == expected;
  if (!right) {
    std::fprintf(stderr, "HTTPS gave \"%s\"\n", shown(failure).c_str());
    return 5;
  }
  // Nothing went out when the store could not be had.
  return expected.empty() || secure.requests().empty() ? 0 : 6;
}

[[noreturn]] void exitWith(int status) {
  // exit(), not _exit(): the process ends as a program does, its load thread perhaps still
  // running.
  std::exit(status);
}

TEST(TrustStoreTest, EachBundleGivesItsOutcomeAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(exitWith(runRow(row)), ::testing::ExitedWithCode(0), "");
  }
}

// A process that ends while its store is loading ends at once and cleanly.
int endWhileLoading() {
  alarm(kRowSeconds);
  TemporaryFolder folder;
  TestCertificate certificate;
  const std::string bundle = systemBundleAndTestCa(folder, certificate);
  if (bundle.empty() || setenv("CURL_CA_BUNDLE", bundle.c_str(), 1) != 0) return 2;
  PrepareWebTrust();
  return 0;
}

// Whether PrepareWebTrustFor started the load: it reads CURL_CA_BUNDLE when it does, so a name
// given only after the call is used by the first HTTPS lookup exactly when it did not.
int preparedFor(bool secureAddress) {
  alarm(kRowSeconds);
  TestCertificate certificate;
  if (!certificate.made()) return 2;
  const std::string before = secureAddress ? certificate.certificatePath() : "/nonexistent";
  const std::string after = secureAddress ? "/nonexistent" : certificate.certificatePath();
  const LoopbackServer plain([](const std::string&) { return okReply("plain"); });
  const LoopbackServer secure([](const std::string&) { return okReply("secure"); }, &certificate);
  if (setenv("CURL_CA_BUNDLE", before.c_str(), 1) != 0) return 3;
  PrepareWebTrustFor(Text((secureAddress ? secure : plain).url("/q")));
  if (setenv("CURL_CA_BUNDLE", after.c_str(), 1) != 0) return 4;
  Text failure;
  if (lookUp(secure.url("/q"), failure) != Bytes(std::string_view("secure"))) {
    std::fprintf(stderr, "HTTPS gave \"%s\"\n", shown(failure).c_str());
    return 5;
  }
  return 0;
}

TEST(TrustStoreTest, AProcessEndsWhileItsStoreIsLoading) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EXIT(exitWith(endWhileLoading()), ::testing::ExitedWithCode(0), "");
  }
}

TEST(TrustStoreTest, TheStoreIsPreparedOnlyForAnHttpsAddress) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool secureAddress : {false, true}) {
    SCOPED_TRACE(secureAddress ? "HTTPS" : "plain HTTP");
    EXPECT_EXIT(exitWith(preparedFor(secureAddress)), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace idq
