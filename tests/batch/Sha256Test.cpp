#include <gtest/gtest.h>

#include <string>

#include "app/batch/Sha256.h"

namespace idq {
namespace {

std::string hex(const std::string& bytes) {
  std::string text;
  for (const unsigned char byte : bytes) {
    text += "0123456789abcdef"[byte >> 4];
    text += "0123456789abcdef"[byte & 15];
  }
  return text;
}

// The digests FIPS 180-4's examples give, whatever pieces the bytes come in: the padding fits in
// the last block, needs a block of its own, and follows a million bytes.
TEST(Sha256Test, GivesTheStandardsDigestsForAnyPieces) {
  struct Row {
    const char* name;
    std::string bytes;
    const char* digest;
  };
  const Row rows[] = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"one block", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"padding in a block of its own", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"a million bytes", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Sha256 whole;
    whole.update(row.bytes);
    EXPECT_EQ(hex(whole.finish()), row.digest);
    // Pieces of 1, 2, 3 ... bytes cross every block bound somewhere.
    Sha256 pieces;
    std::size_t at = 0;
    for (std::size_t size = 1; at < row.bytes.size(); ++size) {
      pieces.update(std::string_view(row.bytes).substr(at, size));
      at += size;
    }
    EXPECT_EQ(hex(pieces.finish()), row.digest);
  }
}

}  // namespace
}  // namespace idq
