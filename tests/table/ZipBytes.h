/*
 * Builds zip archives and small .xlsx packages in memory for the table tests. zipBytes writes a
 * local header and data for each member, gathers the matching directory entries on the side, and
 * appends them with the end record once the offsets are known. xlsxBytes wraps sheet markup in the
 * parts a workbook needs and packs them with zipBytes. Sizes can be misdeclared on purpose, while
 * checksums and offsets always follow the real content.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace idq::testing {

// One member of a zip archive built by zipBytes.
struct ZipMember {
  std::string name;
  std::string content;
  // The uncompressed size the archive declares; the content's own size when 0.
  std::uint32_t declaredSize = 0;
};

// The CRC-32 that zip uses, computed bit by bit without a table. Empty input gives 0.
inline std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    // The cast keeps bytes from 0x80 up from being sign-extended, which would disturb the upper
    // bits of crc.
    crc ^= static_cast<unsigned char>(c);
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied only for a set bit.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A zip archive of deflated members, the deflate streams made of stored blocks, so any
// content is packed without a compressor.
inline std::string zipBytes(const std::vector<ZipMember>& members) {
  std::string archive;
  std::string directory;
  // Writes the low byte first, as zip requires: 0x04034B50 in four bytes gives 50 4B 03 04, which
  // begins with "PK".
  const auto put = [](std::string& out, std::uint32_t value, int bytes) {
    for (int at = 0; at < bytes; ++at) out += static_cast<char>((value >> (8 * at)) & 0xFF);
  };
  for (const ZipMember& member : members) {
    std::string deflated;
    std::size_t at = 0;
    // The body runs at least once, so an empty member still gets the final block that a deflate
    // stream must have.
    do {
      // A stored block has a 16-bit length. Content of 70,000 bytes becomes blocks of 65,535 and
      // 4,465.
      const std::size_t length = std::min<std::size_t>(member.content.size() - at, 65535);
      const bool last = at + length == member.content.size();
      // The lowest bit marks the last block and the next two, left at zero, mean stored. The rest
      // of the byte is padding.
      deflated += static_cast<char>(last ? 1 : 0);
      put(deflated, static_cast<std::uint32_t>(length), 2);
      // The length is repeated with its bits inverted, and a decoder checks the two against each
      // other.
      put(deflated, static_cast<std::uint32_t>(~length & 0xFFFF), 2);
      deflated.append(member.content, at, length);
      at += length;
    } while (at < member.content.size());
    const std::uint32_t crc = crc32(member.content);
    const auto size = member.declaredSize != 0 ? member.declaredSize
                                               : static_cast<std::uint32_t>(member.content.size());
    // Taken before the local header is appended, because the directory entry must point at the
    // start of that header.
    const auto offset = static_cast<std::uint32_t>(archive.size());
    // Both headers share their middle fields in the same order; the directory form adds a version
    // in front and comment, disk, attributes and offset behind.
    const auto header = [&](std::string& out, bool central) {
      put(out, central ? 0x02014B50u : 0x04034B50u, 4);
      if (central) put(out, 20, 2);
      put(out, 20, 2);    // version needed
      put(out, 0, 2);     // flags
      put(out, 8, 2);     // deflated
      put(out, 0, 2);     // time
      put(out, 0x21, 2);  // 1980-01-01
      put(out, crc, 4);
      put(out, static_cast<std::uint32_t>(deflated.size()), 4);
      put(out, size, 4);
      put(out, static_cast<std::uint32_t>(member.name.size()), 2);
      put(out, 0, 2);  // extra field
      if (central) {
        put(out, 0, 2);  // comment
        put(out, 0, 2);  // disk
        put(out, 0, 2);  // internal attributes
        put(out, 0, 4);  // external attributes
        put(out, offset, 4);
      }
      out += member.name;
    };
    header(archive, false);
    archive += deflated;
    header(directory, true);
  }
  // Must be read before the directory is appended, as the end record needs the place where it
  // starts.
  const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
  archive += directory;
  put(archive, 0x06054B50u, 4);
  put(archive, 0, 4);
  put(archive, static_cast<std::uint32_t>(members.size()), 2);
  put(archive, static_cast<std::uint32_t>(members.size()), 2);
  put(archive, static_cast<std::uint32_t>(directory.size()), 4);
  put(archive, directoryOffset, 4);
  put(archive, 0, 2);
  return archive;
}

// An .xlsx package of one sheet named "Sheet1", with shared strings and styles when given.
inline std::string xlsxBytes(const std::string& sheetXml, const std::string& sharedStrings = {},
                             const std::string& styles = {}) {
  const std::string ns =
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
  const std::string type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  // Left open here; optional parts add their entries and the closing tag follows when the member
  // is packed.
  std::string relationships =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"" +
      type + "worksheet\" Target=\"worksheets/sheet1.xml\"/>";
  std::vector<ZipMember> members = {
      {"xl/workbook.xml", "<workbook " + ns +
                              "><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>"
                              "</sheets></workbook>"},
      {"xl/worksheets/sheet1.xml",
       "<worksheet " + ns + "><sheetData>" + sheetXml + "</sheetData></worksheet>"},
  };
  // The relationship and the part are added together, so the package never names a part it lacks.
  if (!sharedStrings.empty()) {
    relationships += "<Relationship Id=\"rId2\" Type=\"" + type +
                     "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    members.push_back({"xl/sharedStrings.xml", "<sst " + ns + ">" + sharedStrings + "</sst>"});
  }
  if (!styles.empty()) {
    relationships +=
        "<Relationship Id=\"rId3\" Type=\"" + type + "styles\" Target=\"styles.xml\"/>";
    members.push_back({"xl/styles.xml", "<styleSheet " + ns + ">" + styles + "</styleSheet>"});
  }
  // Comes last because its text is complete only after the optional parts are known.
  members.push_back({"xl/_rels/workbook.xml.rels", relationships + "</Relationships>"});
  return zipBytes(members);
}

}  // namespace idq::testing
