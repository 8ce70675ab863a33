#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/batch/BatchAnswer.h"

namespace idq {

// The journal's bytes: its name, its first line and its records. Each record carries its length
// and a checksum, so a record torn by a crash or damaged later is found and left out.
struct JournalFormat {
  // The first line of every journal; another layout would get another number.
  static constexpr std::string_view kHeader = "idcard-query journal 1\n";

  // 64 lower-case hex digits of the SHA-256 of the numbers joined with "\n", then ".journal".
  [[nodiscard]] static std::string fileName(const std::vector<std::string>& columnNumbers);
  // True for a name fileName() could give.
  [[nodiscard]] static bool isFileName(std::string_view name);

  // Appends one record to `bytes`.
  static void appendRecord(std::string& bytes, const std::string& number,
                           const BatchAnswer& answer);

  struct Records {
    std::unordered_map<std::string, BatchAnswer> answers;
    // Bytes up to the end of the last whole record; what follows it is a torn or foreign tail.
    std::size_t wholeLength = 0;
  };
  // The records in `bytes`, which follow the header. A damaged record is skipped and reading
  // goes on at the next whole one; a later record for a number replaces an earlier one.
  [[nodiscard]] static Records readRecords(std::string_view bytes);
};

}  // namespace idq
