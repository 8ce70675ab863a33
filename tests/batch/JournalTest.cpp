// The journal of paid answers in real private folders: what is recorded is read back by the next
// run of the same table, whatever a crash or damage left at the end of the file; the folder and
// the file stay private, and old journals go.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/batch/Journal.h"
#include "tests/kit/TemporaryFolder.h"

namespace idq {
namespace {

using Answers = std::vector<std::pair<std::string, BatchAnswer>>;

// The table most tests open a journal for. Opening with the same column again finds the same file.
// The numbers recorded need not be in the column: several tests record others.
const std::vector<std::string> kColumn = {"11010519491231002X", "", "110101199003070075"};

// Nine values as an answer gives them, with GBK names and an empty one.
const std::vector<Text> kValues = {
    Text("11010519491231002X"),
    Text("\xD5\xC5\xC8\xFD"),  // a name
    Text("\xC4\xD0"),          // male
    Text("19491231"),
    Text("\xB1\xB1\xBE\xA9\xCA\xD0"),  // Beijing
    Text("\xB6\xAB\xB3\xC7\xC7\xF8"),  // a district
    Text(""),
    Text("\xD2\xBB\xD6\xC2"),  // matches
    Text("01"),
};

BatchAnswer shown() { return BatchAnswer::fromParts(QueryEnd::Shown, 200, "", kValues); }

// A failure carries no values, only its status and text; the tests use status 0 with texts such as
// "Timeout was reached".
BatchAnswer failed(int status, std::string failure) {
  return BatchAnswer::fromParts(QueryEnd::Failed, status, std::move(failure), {});
}

// Compares part by part, so that a failing test says which part differs.
void expectSameAnswer(const BatchAnswer& got, const BatchAnswer& expected) {
  EXPECT_EQ(got.end(), expected.end());
  EXPECT_EQ(got.status(), expected.status());
  EXPECT_EQ(got.failure(), expected.failure());
  EXPECT_EQ(got.values(), expected.values());
}

// The sizes are compared first, so finding each expected number also proves that there is no
// other. This needs `expected` to name each number once. A failed ASSERT leaves only this helper,
// and the calling test goes on.
void expectAnswers(const Journal& journal, const Answers& expected) {
  ASSERT_EQ(journal.answers().size(), expected.size());
  for (const auto& [number, answer] : expected) {
    SCOPED_TRACE(number);
    const auto found = journal.answers().find(number);
    ASSERT_NE(found, journal.answers().end());
    expectSameAnswer(found->second, answer);
  }
}

// Uses lstat, so a link would give its own mode and not its target's. The mask keeps the sticky
// and set-id bits beside the permissions. A path that cannot be read gives 0, which is none of the
// modes expected here.
mode_t modeOf(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Reads in binary, so that bytes compare exactly; a file that cannot be opened gives an empty
// string.
std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Throws when the file is missing, so a wrong path cannot pass for an empty file.
std::uintmax_t sizeOf(const std::string& path) { return std::filesystem::file_size(path); }

class JournalTest : public ::testing::Test {
 protected:
  kit::TemporaryFolder temporary;
  // Built from `temporary`, so it must stay declared after it. The folder does not exist when a
  // test starts: openAt makes it, or the test does, with the mode or link it needs.
  const std::string folder = temporary.filePath("journals");
};

TEST_F(JournalTest, KeepsAnswersOfEveryEndForTheNextRun) {
  const Answers first = {
      {"11010519491231002X", shown()},
      {"110101199003070075", BatchAnswer::fromParts(QueryEnd::Heading, 200, "", {})},
      {"110101199003070032", failed(500, "\xE6\x9C\x8D\xE5\x8A\xA1\xE5\x87\xBA\xE9\x94\x99")},
      {"110101199003070016", failed(0, "Connection refused")},
      {"110101199003070059", BatchAnswer::fromParts(QueryEnd::Notice, 204, "", {})},
  };
  // A later answer for a number replaces the earlier one.
  const Answers second = {{"110101199003070016", shown()}};
  {
    // The block ends this journal before the next opening, which would otherwise find the file in
    // use.
    Journal journal = Journal::openAt(folder, kColumn);
    ASSERT_TRUE(journal.isOpen()) << journal.detail();
    EXPECT_EQ(journal.fault(), JournalFault::None);
    EXPECT_TRUE(journal.answers().empty());
    EXPECT_TRUE(journal.record(first));
    EXPECT_TRUE(journal.record(second));
    // Recording no answers counts as success, and the reading below shows that it adds none.
    EXPECT_TRUE(journal.record({}));
  }
  Journal again = Journal::openAt(folder, kColumn);
  ASSERT_TRUE(again.isOpen()) << again.detail();
  Answers expected = first;
  // Index 3 is 110101199003070016, first recorded as a refused connection and then as shown. The
  // later answer takes its place, so the count stays five.
  expected[3] = second[0];
  expectAnswers(again, expected);
}

// Whatever follows the last whole record, a crash's torn write or junk, is left out and cut
// away, so that what the next run records is read back too; a damaged record in the middle costs
// only itself.
TEST_F(JournalTest, ReadsEveryWholeRecordWhateverTheDamage) {
  const Answers answers = {
      {"11010519491231002X", shown()},
      {"110101199003070075", failed(0, "Timeout was reached")},
      {"110101199003070032", shown()},
  };
  const Answers later = {{"110101199003070016", failed(503, "busy")}};
  enum class Damage { Cut, Append, Flip };
  const struct {
    const char* name;
    Damage damage;
    // Bytes of the last record kept (Cut); when negative, counted back from its end.
    long kept;
    std::string appended;
    // Indexes into `answers` of the records that must survive: {0, 2} means that the middle one
    // alone is lost.
    std::vector<std::size_t> answersKept;
  } rows[] = {
      {"cut in the mark", Damage::Cut, 2, "", {0, 1}},
      {"cut in the length", Damage::Cut, 6, "", {0, 1}},
      {"cut in the payload", Damage::Cut, 20, "", {0, 1}},
      {"cut in the checksum", Damage::Cut, -3, "", {0, 1}},
      {"junk appended", Damage::Append, 0, "\x01\x02junk\xFF", {0, 1, 2}},
      {"a lone mark appended", Damage::Append, 0, "JREC", {0, 1, 2}},
      {"a mark with a huge length",
       Damage::Append,
       0,
       std::string("JREC\xFF\xFF\xFF\x7F", 8),
       {0, 1, 2}},
      {"a byte flipped in the middle record", Damage::Flip, 0, "", {0, 2}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts without a journal, so that no damage or answer carries over from the row
    // before.
    std::filesystem::remove_all(folder);
    std::vector<std::uintmax_t> ends;
    std::string path;
    {
      Journal journal = Journal::openAt(folder, kColumn);
      ASSERT_TRUE(journal.isOpen()) << journal.detail();
      path = journal.path();
      for (const auto& answer : answers) {
        // One record a call, with the file size noted after each: ends[0] is where the middle
        // record starts and ends[1] where the last one does. This needs the bytes to be in the
        // file when record returns.
        ASSERT_TRUE(journal.record({answer}));
        ends.push_back(sizeOf(path));
      }
    }
    const std::uintmax_t lastStart = ends[1];
    if (row.damage == Damage::Cut) {
      // A kept of 2 cuts the file at ends[1] + 2, inside the four-byte mark; -3 cuts it at ends[2]
      // - 3. The sign is turned before the cast because the sizes are unsigned.
      std::filesystem::resize_file(path, row.kept < 0
                                             ? ends[2] - static_cast<std::uintmax_t>(-row.kept)
                                             : lastStart + static_cast<std::uintmax_t>(row.kept));
    } else if (row.damage == Damage::Append) {
      std::ofstream(path, std::ios::binary | std::ios::app) << row.appended;
    } else {
      // A byte of the middle record's payload, past its mark and length.
      std::string content = contentOf(path);
      // XOR changes one bit, so the byte surely differs while the file keeps its length and the
      // last record its place.
      content[ends[0] + 12] = static_cast<char>(content[ends[0] + 12] ^ 0x40);
      std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    }

    Answers expected;
    for (const std::size_t index : row.answersKept) expected.push_back(answers[index]);
    {
      Journal journal = Journal::openAt(folder, kColumn);
      ASSERT_TRUE(journal.isOpen()) << journal.detail();
      expectAnswers(journal, expected);
      // Recording after the damage shows that the tail was really cut away: an answer written
      // behind leftover junk might not be found by the next opening.
      ASSERT_TRUE(journal.record(later));
    }
    expected.push_back(later[0]);
    // The temporary journal lives until the call returns, so the helper's reference to it holds.
    expectAnswers(Journal::openAt(folder, kColumn), expected);
  }
}

TEST_F(JournalTest, LeavesAFileOfAnotherKindAlone) {
  // The journal made here ends with the statement, so its hold on the file is gone before the file
  // is overwritten.
  const std::string path = Journal::openAt(folder, kColumn).path();
  const std::string foreign = "idcard-query journal 2\nwhatever it holds\n";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << foreign;
  const Journal journal = Journal::openAt(folder, kColumn);
  EXPECT_FALSE(journal.isOpen());
  EXPECT_EQ(journal.fault(), JournalFault::UnknownFormat);
  // A journal that did not open takes no answers, and the comparison below shows that neither
  // opening nor recording changed a byte.
  EXPECT_FALSE(Journal::openAt(folder, kColumn).record({{"1", shown()}}));
  EXPECT_EQ(contentOf(path), foreign);
}

// A write the system cuts short, here by a file-size limit that would otherwise end the program
// by SIGXFSZ, keeps none of its answers, not even one that was written whole before the cut, and
// leaves the file as it was for the next ones.
TEST_F(JournalTest, AWriteCutShortKeepsWhatCameBefore) {
  const Answers before = {{"11010519491231002X", shown()}};
  const Answers cut = {{"110101199003070075", shown()}, {"110101199003070032", shown()}};
  const Answers after = {{"110101199003070016", failed(0, "Timeout was reached")}};
  // The size limit holds for a whole process, so a child takes it on and the test program keeps
  // its own.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Journal journal = Journal::openAt(folder, kColumn);
    // The size before any answer. Subtracted from the size after one, it gives the length of one
    // record.
    const std::uintmax_t empty = sizeOf(journal.path());
    if (!journal.record(before)) _exit(2);
    const std::uintmax_t recorded = sizeOf(journal.path());
    // Room for the first of the two records and part of the second.
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // All three records hold an 18-character number and the same answer, so they are equally long.
    // If the empty file had 20 bytes and a record 100, the limit would be 120 + 100 + 10 = 230:
    // the first new record would end at 220 and the second would be cut after 10 bytes.
    limit.rlim_cur = recorded + (recorded - empty) + 10;
    setrlimit(RLIMIT_FSIZE, &limit);
    // Exit code 0 means that the write was reported as failed and the journal stayed open, 1 that
    // either went wrong, and 2 above that the first record failed. _exit runs no destructors, so
    // the child does not delete the temporary folder that the parent still reads.
    _exit(!journal.record(cut) && journal.isOpen() ? 0 : 1);
  }
  int status = 0;
  // Waiting first makes sure that the child has let go of the journal before the parent opens it.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  {
    Journal journal = Journal::openAt(folder, kColumn);
    expectAnswers(journal, before);
    // The new record must follow the one kept; remains of the cut write between them could hide it
    // from the last reading.
    ASSERT_TRUE(journal.record(after));
  }
  expectAnswers(Journal::openAt(folder, kColumn), {before[0], after[0]});
}

TEST_F(JournalTest, IsNamedByTheNumberColumn) {
  // The name is the SHA-256 of the rows joined by line breaks, in hex. The empty row stays in as
  // an empty line, so adding or moving one gives another name.
  const std::string path = Journal::openAt(folder, kColumn).path();
  // printf '11010519491231002X\n\n110101199003070075' | sha256sum
  EXPECT_EQ(path, folder +
                      "/2c52d3f2c744c8bbbf2d06c5416fa17f2512ee5adbae5c5d2a8d9efac9eb2393"
                      ".journal");
  const struct {
    const char* name;
    std::vector<std::string> column;
  } rows[] = {
      {"no rows", {}},
      {"one row", {"11010519491231002X"}},
      {"rows swapped", {"110101199003070075", "", "11010519491231002X"}},
      {"a row without a number more", {"11010519491231002X", "", "110101199003070075", ""}},
      {"the empty row moved", {"11010519491231002X", "110101199003070075", ""}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each path is compared with that of kColumn only, not with those of the other rows.
    EXPECT_NE(Journal::openAt(folder, row.column).path(), path);
  }
}

TEST_F(JournalTest, MakesItsFoldersAndFilePrivate) {
  // With no mask, the modes found are those the journal asked for. Under a mask of 077, a folder
  // made with 0777 would show 0700 and the test would pass wrongly. The mask is put back before
  // the first check that can leave the test.
  const mode_t previousMask = umask(0);
  const std::string deep = temporary.filePath("state/idcard-query/journals");
  const Journal journal = Journal::openAt(deep, kColumn);
  umask(previousMask);
  ASSERT_TRUE(journal.isOpen()) << journal.detail();
  for (const std::string made : {"state", "state/idcard-query", "state/idcard-query/journals"}) {
    SCOPED_TRACE(made);
    EXPECT_EQ(modeOf(temporary.filePath(made)), 0700u);
  }
  EXPECT_EQ(modeOf(journal.path()), 0600u);
}

TEST_F(JournalTest, TightensItsOwnFileButNoFolderItFinds) {
  ASSERT_EQ(mkdir(folder.c_str(), 0750), 0);
  // mkdir's mode is cut by the umask, so chmod sets it exactly. With 0750 the group may read but
  // not write, which is accepted and must stay as it is.
  ASSERT_EQ(chmod(folder.c_str(), 0750), 0);
  const std::string path = Journal::openAt(folder, kColumn).path();
  // Loosens the file while no journal holds it; the next opening must bring it back to 0600.
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  EXPECT_TRUE(Journal::openAt(folder, kColumn).isOpen());
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(modeOf(folder), 0750u);
}

// Whoever could change the folder, or a folder above it, could read or plant a journal.
TEST_F(JournalTest, RefusesAFolderOthersCanChange) {
  const std::string above = temporary.filePath("above");
  const std::string inner = above + "/journals";
  const struct {
    const char* name;
    // With 01777 the sticky bit lets users rename or delete only their own entries, so others
    // cannot swap the inner folder although they can write above it. With 0777 they could, so that
    // row is refused.
    mode_t aboveMode;
    mode_t innerMode;
    // Without a value the folder stays with the user running the test.
    std::optional<uid_t> innerOwner;
    JournalFault fault;
  } rows[] = {
      {"private", 0700, 0700, std::nullopt, JournalFault::None},
      {"writable by others", 0700, 0777, std::nullopt, JournalFault::NotPrivate},
      {"writable by the group", 0700, 0770, std::nullopt, JournalFault::NotPrivate},
      {"readable by others", 0755, 0755, std::nullopt, JournalFault::None},
      {"below a folder others can write", 0777, 0700, std::nullopt, JournalFault::NotPrivate},
      {"below a sticky folder", 01777, 0700, std::nullopt, JournalFault::None},
      {"owned by another user", 0700, 0700, 65534, JournalFault::NotPrivate},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.innerOwner && geteuid() != 0) continue;  // Only root can give a folder away.
    std::filesystem::remove_all(above);
    ASSERT_EQ(mkdir(above.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(inner.c_str(), 0700), 0);
    // The modes are set by chmod after both folders exist, as the umask would take bits from those
    // given to mkdir.
    ASSERT_EQ(chmod(above.c_str(), row.aboveMode), 0);
    ASSERT_EQ(chmod(inner.c_str(), row.innerMode), 0);
    if (row.innerOwner) {
      ASSERT_EQ(chown(inner.c_str(), *row.innerOwner, getegid()), 0);
    }
    const Journal journal = Journal::openAt(inner, kColumn);
    EXPECT_EQ(journal.fault(), row.fault) << journal.detail();
    EXPECT_EQ(journal.isOpen(), row.fault == JournalFault::None);
    // A refused folder must be left as it was found: no file in it and no change of its mode.
    if (row.fault != JournalFault::None) {
      EXPECT_TRUE(std::filesystem::is_empty(inner)) << "a file was made in it";
      EXPECT_EQ(modeOf(inner), row.innerMode) << "its mode was changed";
    }
  }
  // Nor is the folder taken through a link, which could lead anywhere.
  std::filesystem::remove_all(above);
  // The link's target is private and would be accepted under its own name, so the link alone is
  // the reason for the refusal.
  ASSERT_EQ(mkdir(above.c_str(), 0700), 0);
  ASSERT_EQ(symlink(above.c_str(), folder.c_str()), 0);
  EXPECT_EQ(Journal::openAt(folder, kColumn).fault(), JournalFault::CannotOpen);
}

TEST_F(JournalTest, IsHeldByOneRunAtATime) {
  Journal first = Journal::openAt(folder, kColumn);
  ASSERT_TRUE(first.isOpen()) << first.detail();
  // Both journals are in one process, so the hold must work between two openings and not just
  // between two programs. Classic fcntl record locks belong to the process and would let the
  // second one in.
  const Journal second = Journal::openAt(folder, kColumn);
  EXPECT_FALSE(second.isOpen());
  EXPECT_EQ(second.fault(), JournalFault::InUse);
  // The hold is on one table's file, so another table in the same folder opens meanwhile.
  EXPECT_TRUE(Journal::openAt(folder, {"another table"}).isOpen());
  {
    // The hold goes with the journal when it is moved, and ends with it.
    Journal moved = std::move(first);
    // The test uses `first` after the move on purpose: it must be closed and take no answers,
    // while `moved` still records and still keeps others out.
    EXPECT_FALSE(first.isOpen());
    EXPECT_FALSE(first.record({{"11010519491231002X", shown()}}));
    EXPECT_TRUE(moved.record({{"11010519491231002X", shown()}}));
    EXPECT_EQ(Journal::openAt(folder, kColumn).fault(), JournalFault::InUse);
  }
  expectAnswers(Journal::openAt(folder, kColumn), {{"11010519491231002X", shown()}});
}

TEST_F(JournalTest, RemoveDeletesTheFile) {
  Journal journal = Journal::openAt(folder, kColumn);
  ASSERT_TRUE(journal.record({{"11010519491231002X", shown()}}));
  const std::string path = journal.path();
  EXPECT_TRUE(journal.remove());
  EXPECT_FALSE(journal.isOpen());
  EXPECT_FALSE(std::filesystem::exists(path));
  // Once removed, the journal is closed, so a second remove and any record give false.
  EXPECT_FALSE(journal.remove());
  EXPECT_FALSE(journal.record({{"11010519491231002X", shown()}}));
  // Opening the same table again starts a new journal without the removed answers.
  EXPECT_TRUE(Journal::openAt(folder, kColumn).answers().empty());
}

TEST_F(JournalTest, RemovesOnlyOldJournals) {
  const std::string old = Journal::openAt(folder, {"old"}).path();
  const std::string fresh = Journal::openAt(folder, {"fresh"}).path();
  // Kept open to the end of the test, unlike the two above, which close with their statements.
  const Journal held = Journal::openAt(folder, {"held"});
  const std::string other = folder + "/notes.txt";
  std::ofstream(other) << "kept\n";
  // Access and modification time, in that order, both 31 days back.
  const timespec monthAgo[2] = {{std::time(nullptr) - 31 * 24 * 60 * 60, 0},
                                {std::time(nullptr) - 31 * 24 * 60 * 60, 0}};
  // The held journal and the notes are aged too, so that only being in use keeps the one and only
  // not being a journal keeps the other. The fresh journal keeps its own time.
  for (const std::string& path : {old, held.path(), other}) {
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), monthAgo, 0), 0);
  }
  EXPECT_EQ(removeOldJournalsAt(folder), 1u);
  EXPECT_FALSE(std::filesystem::exists(old));
  for (const std::string& path : {fresh, held.path(), other}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(std::filesystem::exists(path));
  }
  // A folder that does not exist counts as nothing to remove.
  EXPECT_EQ(removeOldJournalsAt(temporary.filePath("missing")), 0u);
}

// Sets the two variables for one test and puts them back.
class EnvironmentSet {
 public:
  EnvironmentSet(const char* state, const char* home) {
    for (const char* name : {"XDG_STATE_HOME", "HOME"}) {
      const char* value = std::getenv(name);
      // Copies the value, as the pointer from getenv may not outlast the setenv below. An unset
      // variable is kept as nullopt, apart from one set to an empty string.
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    put("XDG_STATE_HOME", state);
    put("HOME", home);
  }
  ~EnvironmentSet() {
    for (const auto& [name, value] : saved_) put(name.c_str(), value ? value->c_str() : nullptr);
  }
  // A copy would put the saved values back a second time, perhaps after another test had set its
  // own.
  EnvironmentSet(const EnvironmentSet&) = delete;
  EnvironmentSet& operator=(const EnvironmentSet&) = delete;

 private:
  // Null unsets the variable and "" sets it empty; the rows below need both cases.
  static void put(const char* name, const char* value) {
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// XDG_STATE_HOME counts only as an absolute path. Unset, empty or relative, it gives way to
// .local/state under HOME, and without an absolute HOME either the folder is the empty string.
TEST(JournalFolderTest, FollowsXdgStateHome) {
  const struct {
    const char* name;
    const char* state;
    const char* home;
    const char* folder;
  } rows[] = {
      {"state home", "/s", "/h", "/s/idcard-query/journals"},
      {"state home with a slash", "/s/", "/h", "/s/idcard-query/journals"},
      {"state home empty", "", "/h", "/h/.local/state/idcard-query/journals"},
      {"state home relative", "s", "/h", "/h/.local/state/idcard-query/journals"},
      {"state home unset", nullptr, "/h", "/h/.local/state/idcard-query/journals"},
      {"no home", nullptr, nullptr, ""},
      {"home relative", "", "h", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Ends with each turn of the loop, so every row starts from the variables the test found.
    const EnvironmentSet set(row.state, row.home);
    EXPECT_EQ(Journal::defaultFolder(), row.folder);
  }
  const EnvironmentSet set(nullptr, nullptr);
  EXPECT_EQ(Journal::open(kColumn).fault(), JournalFault::NoHome);
  EXPECT_EQ(removeOldJournals(), 0u);
}

TEST(JournalFolderTest, OpensInTheStateFolder) {
  const kit::TemporaryFolder temporary;
  // Declared after `temporary`, so the variables are put back before the folder they name is
  // deleted. The home does not exist, so a journal put there instead would not go unnoticed.
  const EnvironmentSet set(temporary.filePath("state").c_str(), "/nonexistent");
  const Journal journal = Journal::open(kColumn);
  ASSERT_TRUE(journal.isOpen()) << journal.detail();
  // rfind from position 0 can match only at the start, so this checks that the path begins with
  // the folder.
  EXPECT_EQ(journal.path().rfind(temporary.filePath("state/idcard-query/journals/"), 0), 0u);
  // The journal just opened is new and in use, so clearing old ones leaves it.
  EXPECT_EQ(removeOldJournals(), 0u);
}

}  // namespace
}  // namespace idq
