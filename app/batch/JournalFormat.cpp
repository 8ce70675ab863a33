/*
 * Turns answers into the journal's bytes and back, and derives the journal's file name from the
 * table's numbers. appendRecord frames a payload with mark, length and checksum; readRecords has
 * wholeRecordLength check the frame before readPayload decodes it, and looks for the next mark
 * when either refuses. The writing and reading sides mirror each other, so byte order and field
 * order must change in both together, and a change leaves existing files unreadable.
 */
#include "app/batch/JournalFormat.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "app/batch/Sha256.h"

namespace idq {
namespace {

// Each record: the mark, the payload's length (four bytes, little-endian), the payload, and the
// first bytes of the SHA-256 of all that comes before them. The mark lets a reader find the
// next record after a damaged one.
constexpr std::string_view kRecordMark = "JREC";
// The digest's first 8 of 32 bytes. With mark and length, a record costs 16 bytes beyond its
// payload.
constexpr std::size_t kChecksumBytes = 8;
constexpr std::size_t kLengthBytes = 4;
constexpr std::size_t kDigestBytes = 32;

// On disk each end has a code of its own, so reordering the enum never changes old files.
unsigned char endCode(QueryEnd end) {
  switch (end) {
    case QueryEnd::Shown:
      return 1;
    case QueryEnd::Heading:
      return 2;
    case QueryEnd::Notice:
      return 3;
    case QueryEnd::Failed:
      return 4;
  }
  return 0;
}

// An unknown code makes readPayload refuse the record. That includes 0, which endCode gives for a
// value outside the enum.
std::optional<QueryEnd> endOfCode(unsigned char code) {
  switch (code) {
    case 1:
      return QueryEnd::Shown;
    case 2:
      return QueryEnd::Heading;
    case 3:
      return QueryEnd::Notice;
    case 4:
      return QueryEnd::Failed;
    default:
      return std::nullopt;
  }
}

// SHA-256 of the pieces one after another.
std::string sha256(const std::vector<std::string_view>& pieces) {
  Sha256 digest;
  for (const std::string_view piece : pieces) digest.update(piece);
  return digest.finish();
}

void appendNumber(std::string& bytes, std::uint32_t number) {
  // Low byte first on any machine: 258 is written as 02 01 00 00.
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(number >> shift));
}

// With the length in front, a piece may hold any bytes, the record mark included, without
// escaping.
void appendPiece(std::string& bytes, std::string_view piece) {
  appendNumber(bytes, static_cast<std::uint32_t>(piece.size()));
  bytes.append(piece);
}

// Reads what appendNumber and appendPiece wrote; each step fails once the bytes run out.
class PayloadReader {
 public:
  explicit PayloadReader(std::string_view bytes) : bytes_(bytes) {}

  bool number(std::uint32_t& number) {
    if (bytes_.size() < kLengthBytes) return false;
    number = 0;
    for (std::size_t at = 0; at < kLengthBytes; ++at) {
      // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over the
      // higher bytes.
      number |= std::uint32_t{static_cast<unsigned char>(bytes_[at])} << (8 * at);
    }
    bytes_.remove_prefix(kLengthBytes);
    return true;
  }
  bool byte(unsigned char& byte) {
    if (bytes_.empty()) return false;
    byte = static_cast<unsigned char>(bytes_.front());
    bytes_.remove_prefix(1);
    return true;
  }
  bool piece(std::string_view& piece) {
    std::uint32_t length = 0;
    // A length greater than what is left is refused before anything is cut. The piece is a view
    // into the reader's bytes, so it must be copied to outlive them.
    if (!number(length) || bytes_.size() < length) return false;
    piece = bytes_.substr(0, length);
    bytes_.remove_prefix(length);
    return true;
  }
  [[nodiscard]] bool atEnd() const { return bytes_.empty(); }

 private:
  std::string_view bytes_;
};

// A payload: the number, the end's code, the status, the failure and the values.
bool readPayload(std::string_view payload, std::string& number, BatchAnswer& answer) {
  PayloadReader reader(payload);
  std::string_view numberBytes;
  unsigned char code = 0;
  std::uint32_t status = 0;
  std::string_view failure;
  std::uint32_t count = 0;
  if (!reader.piece(numberBytes) || !reader.byte(code) || !reader.number(status) ||
      !reader.piece(failure) || !reader.number(count)) {
    return false;
  }
  const std::optional<QueryEnd> end = endOfCode(code);
  if (!end) return false;
  // Grown one by one and not reserved from `count`, so a senseless count fails at the first
  // missing piece instead of asking for its memory.
  std::vector<Text> values;
  for (std::uint32_t index = 0; index < count; ++index) {
    std::string_view value;
    if (!reader.piece(value)) return false;
    values.emplace_back(value);
  }
  // Left-over bytes mean the payload is not of this layout. The caller's number and answer are set
  // after this last check, so a refusal leaves them unchanged.
  if (!reader.atEnd()) return false;
  number.assign(numberBytes);
  answer =
      BatchAnswer::fromParts(*end, static_cast<std::int32_t>(status), std::string(failure), values);
  return true;
}

// The whole record at the start of `bytes`, or 0 when there is none.
std::size_t wholeRecordLength(std::string_view bytes) {
  constexpr std::size_t kFrame = kRecordMark.size() + kLengthBytes + kChecksumBytes;
  // kFrame is 4 + 4 + 8 = 16. This size test must come first: the subtraction below would wrap
  // around on a shorter input.
  if (bytes.size() < kFrame || bytes.substr(0, kRecordMark.size()) != kRecordMark) return 0;
  PayloadReader reader(bytes.substr(kRecordMark.size()));
  std::uint32_t payloadLength = 0;
  if (!reader.number(payloadLength) || bytes.size() - kFrame < payloadLength) return 0;
  // For a payload of 20 bytes this is 28, and the whole record is 36 long. The checksum covers
  // mark and length too, so a damaged length is caught as well.
  const std::size_t checked = kRecordMark.size() + kLengthBytes + payloadLength;
  const std::string checksum = sha256({bytes.substr(0, checked)}).substr(0, kChecksumBytes);
  if (bytes.substr(checked, kChecksumBytes) != checksum) return 0;
  return checked + kChecksumBytes;
}

// The payload of a whole record.
std::string_view payloadOf(std::string_view record) {
  // Takes the length from the record's size, so it needs a view cut exactly to wholeRecordLength:
  // of 36 bytes it gives the 20 from offset 8.
  constexpr std::size_t kBefore = kRecordMark.size() + kLengthBytes;
  return record.substr(kBefore, record.size() - kBefore - kChecksumBytes);
}

}  // namespace

std::string JournalFormat::fileName(const std::vector<std::string>& columnNumbers) {
  std::vector<std::string_view> pieces;
  pieces.reserve(columnNumbers.size() * 2);
  for (const std::string& number : columnNumbers) {
    // The line break keeps different columns apart: "12", "3" and "1", "23" would otherwise hash
    // alike. Rows without a number still add their break, so a moved or added row gives another
    // name.
    if (!pieces.empty()) pieces.emplace_back("\n");
    pieces.emplace_back(number);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name;
  for (const char byte : sha256(pieces)) {
    // The cast matters: a negative char would index outside kHex. A byte of 0xAB becomes "ab".
    name.push_back(kHex[static_cast<unsigned char>(byte) >> 4]);
    name.push_back(kHex[static_cast<unsigned char>(byte) & 0xF]);
  }
  return name + ".journal";
}

bool JournalFormat::isFileName(std::string_view name) {
  constexpr std::string_view kSuffix = ".journal";
  // 64 hex digits and 8 for the suffix make 72 characters. Upper-case digits are refused, as
  // fileName writes lower case; removeOldJournalsAt relies on this to leave other files alone.
  if (name.size() != 2 * kDigestBytes + kSuffix.size() || !name.ends_with(kSuffix)) return false;
  return name.substr(0, 2 * kDigestBytes).find_first_not_of("0123456789abcdef") ==
         std::string_view::npos;
}

void JournalFormat::appendRecord(std::string& bytes, const std::string& number,
                                 const BatchAnswer& answer) {
  std::string payload;
  appendPiece(payload, number);
  payload.push_back(static_cast<char>(endCode(answer.end())));
  // A negative status survives the trip: -1 is stored as 4294967295 and cast back to -1 in
  // readPayload.
  appendNumber(payload, static_cast<std::uint32_t>(answer.status()));
  appendPiece(payload, answer.failure());
  const std::vector<Text> values = answer.values();
  appendNumber(payload, static_cast<std::uint32_t>(values.size()));
  for (const Text& value : values) appendPiece(payload, value.view());

  // `bytes` may already hold earlier records of the batch, and the checksum must cover this one
  // alone.
  const std::size_t start = bytes.size();
  bytes.append(kRecordMark);
  // appendPiece writes the length before the payload, which is just the frame wholeRecordLength
  // expects.
  appendPiece(bytes, payload);
  const std::string digest = sha256({std::string_view(bytes).substr(start)});
  bytes.append(digest, 0, kChecksumBytes);
}

JournalFormat::Records JournalFormat::readRecords(std::string_view bytes) {
  Records records;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t length = wholeRecordLength(bytes.substr(at));
    std::string number;
    BatchAnswer answer;
    if (length == 0 || !readPayload(payloadOf(bytes.substr(at, length)), number, answer)) {
      // Searching from at + 1 gets past the mark that just failed, or the loop would find it again
      // forever. A mark that merely occurs inside damaged data is tried and fails its checksum.
      at = bytes.find(kRecordMark, at + 1);
      if (at == std::string_view::npos) break;
      continue;
    }
    records.answers.insert_or_assign(std::move(number), std::move(answer));
    at += length;
    // Moves past good records only. With whole records at 0 to 36 and 80 to 120 and damage between
    // them, it ends at 120 and the damage stays in the file; without the second record it stays at
    // 36, and openAt cuts off the rest.
    records.wholeLength = at;
  }
  return records;
}

}  // namespace idq
