/*
 * Checks the basic value types with literal cases: text that ends at its first NUL, byte strings
 * that keep NULs, and arrays that count from one. The death tests run each failing statement in a
 * child process and match its exit status, 70, and its stderr, so the handlers they install do not
 * reach the other tests.
 */
#include <gtest/gtest.h>

#include "text/Bytes.h"
#include "text/Fatal.h"
#include "text/Text.h"
#include "text/TextArray.h"
#include "text/TextOps.h"

namespace idq {
namespace {

TEST(TextValues, StopAtTheFirstNulAndCompareBytes) {
  // The explicit length of 5 carries the inner NUL as far as the constructor; built from the bare
  // literal, the view would already end at "ab".
  EXPECT_EQ(Text(std::string_view("ab\0cd", 5)), Text("ab"));
  EXPECT_EQ(Text(std::string("ab\0cd", 5)), Text("ab"));
  EXPECT_EQ(Text(static_cast<const char*>(nullptr)), Text(""));
  EXPECT_TRUE(equals(Text(), ""));
  EXPECT_FALSE(equals("a", "A"));
}

TEST(TextValues, CopiesAreDeepAndMovesLeaveTheSourceUsable) {
  Text original = "abc";
  Text copy = original;
  copy = concat(copy, "d");
  EXPECT_EQ(original, Text("abc"));
  Text moved = std::move(copy);
  EXPECT_EQ(moved, Text("abcd"));
  // The moved-from text takes a new value and works on.
  copy = "e";
  EXPECT_EQ(concat(copy, moved), Text("eabcd"));
  EXPECT_EQ(copy.length(), 1);

  // A move hands the bytes over instead of copying them.
  Text longer(std::string(1000, 'x'));
  // 1000 characters do not fit a small in-object buffer, whose address would change with the move,
  // so equal pointers show that the storage itself changed hands.
  const char* bytes = longer.c_str();
  const Text taken = std::move(longer);
  EXPECT_EQ(taken.c_str(), bytes);
  EXPECT_EQ(taken.length(), 1000);
}

TEST(BytesValues, HoldNulBytesAndCapAppends) {
  const Bytes bytes(std::string_view("a\0b", 3));
  EXPECT_EQ(bytes.length(), 3);
  EXPECT_EQ(toText(bytes), Text("a"));
  EXPECT_TRUE(bytesEqual(Bytes(), Bytes("")));
  // The two agree up to the NUL and differ only in length, 1 against 2.
  EXPECT_FALSE(bytesEqual(Bytes("a"), Bytes(std::string_view("a\0", 2))));

  Bytes grown;
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(grown.append("xy", 2), 2U);
  EXPECT_EQ(grown.length(), 2000);
}

TEST(TextArrayValues, IndexFromOne) {
  const TextArray items = split("a;b", ";");
  ASSERT_EQ(items.count(), 2);
  EXPECT_EQ(items[1], Text("a"));
  EXPECT_EQ(items.at(2), Text("b"));
}

TEST(TextArrayDeathTest, ReadingOutsideTheBoundsIsFatal) {
  const TextArray items = split("a;b", ";");
  EXPECT_EXIT(static_cast<void>(items[0]), testing::ExitedWithCode(70), "fatal error: .*index");
  // With two items, 3 is the first index past the end, as 0 is the last one before the start.
  EXPECT_EXIT(static_cast<void>(items[3]), testing::ExitedWithCode(70), "out of range");
  EXPECT_EXIT(static_cast<void>(TextArray().at(1)), testing::ExitedWithCode(70), "fatal error");
}

TEST(FatalDeathTest, TheInstalledHandlerTellsTheUserInstead) {
  // Both anchors make the handler's words the whole of stderr, so no default message is printed
  // beside them, and the process still exits with 70 once the handler returns.
  EXPECT_EXIT(
      {
        setFatalHandler(
            [](const char* message) { std::fprintf(stderr, "handler saw %s", message); });
        fatalError("boom");
      },
      testing::ExitedWithCode(70), "^handler saw boom$");
}

#if !defined(__SANITIZE_ADDRESS__)
// AddressSanitizer reports such an allocation itself before any handler runs.
TEST(FatalDeathTest, RunningOutOfMemoryIsFatal) {
  // The volatile pointer and the write keep the compiler from dropping the new/delete pair, which
  // would let the child run on without allocating.
  EXPECT_EXIT(
      {
        installOutOfMemoryHandler("a program", 70);
        // Far more than any machine here has; the allocation itself must fail.
        char* volatile huge = new char[std::size_t{1} << 47];
        huge[0] = 1;
        delete[] huge;
      },
      testing::ExitedWithCode(70), "^a program: fatal error: out of memory");
}
#endif

}  // namespace
}  // namespace idq
