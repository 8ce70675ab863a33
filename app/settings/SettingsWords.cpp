/*
 * Puts settings problems into words in the language the catalogue is set to. Faults are split over
 * two tables, whole sentences about the file and sentence ends about one key's value, and a lookup
 * that finds no row in the first sends the fault to the second. problemText fills a file sentence
 * itself, or else wraps the result of valueWords in a catalogue message with the file and the key.
 * entryText does the like for the dialog, with the field's label in place of the key. A fault
 * belongs in one table only, since the file table is asked first.
 */
#include "app/settings/SettingsWords.h"

#include <cstddef>

#include "app/settings/Settings.h"

namespace idq {
namespace {

using FaultWording = Wording<SettingsFault>;

// Whole sentences about the settings file: %1 is the file, %2 the problem's detail, %3 the
// size limit in KiB.
constexpr FaultWording kFileFaults[] = {
    {SettingsFault::Missing,
     "settings file %1 is missing; it must hold a [service] section with the keys appCode and "
     "baseAddress",
     "设置文件 %1 不存在；它必须包含 [service] 段以及 appCode 和 baseAddress 两个键"},
    {SettingsFault::Unreadable, "settings file %1 cannot be read: %2", "无法读取设置文件 %1：%2"},
    {SettingsFault::Directory, "settings file %1 is a directory", "设置文件 %1 是一个目录"},
    {SettingsFault::NotRegularFile, "settings file %1 is not a regular file",
     "设置文件 %1 不是普通文件"},
    {SettingsFault::TooLarge, "settings file %1 is larger than %3 KiB", "设置文件 %1 大于 %3 KiB"},
    {SettingsFault::OpenToOthers,
     "settings file %1 can be changed by other users; make it private with chmod 600",
     "设置文件 %1 可以被其他用户修改；请用 chmod 600 把它设为私有"},
    {SettingsFault::OwnedByOthers,
     "settings file %1 belongs to another user; only a file of your own or root's is used",
     "设置文件 %1 属于其他用户；只使用你自己或 root 的文件"},
    {SettingsFault::FolderOpenToOthers,
     "settings file %1 is in a folder that other users can change; make it private with chmod "
     "700 %2",
     "设置文件 %1 所在的文件夹可以被其他用户修改；请用 chmod 700 %2 把它设为私有"},
    {SettingsFault::FolderOwnedByOthers,
     "settings file %1 is in a folder that belongs to another user, %2; only folders of your own "
     "or root's are trusted",
     "设置文件 %1 所在的文件夹 %2 属于其他用户；只信任你自己或 root 的文件夹"},
    {SettingsFault::Utf16, "settings file %1 is in UTF-16, not UTF-8 or ASCII; save it as UTF-8",
     "设置文件 %1 的编码是 UTF-16，而不是 UTF-8 或 ASCII；请把它另存为 UTF-8"},
    {SettingsFault::NotReadBack,
     "settings file %1 was saved but does not read back as it was saved",
     "设置文件 %1 已保存，但读回的内容与保存的不一致"},
    {SettingsFault::NotSaved, "settings file %1 cannot be saved: %2", "无法保存设置文件 %1：%2"},
};

// What is wrong with one value, as the end of a sentence that begins with its key: %1 is the
// key's length limit in bytes, %2 the schemes allowed.
constexpr FaultWording kValueFaults[] = {
    {SettingsFault::KeyMissing, "is missing or empty", "缺失或为空"},
    {SettingsFault::ValueTooLong, "is longer than %1 bytes", "长于 %1 个字节"},
    {SettingsFault::CodeNotPrintable, "must be printable ASCII with no spaces",
     "只能包含可打印的 ASCII 字符，不能有空格"},
    {SettingsFault::AddressNotAscii, "must be plain ASCII with no spaces",
     "只能是 ASCII 字符，不能有空格"},
    {SettingsFault::AddressNoScheme, "has no scheme: it must start with %2",
     "缺少协议：必须以 %2开头"},
    {SettingsFault::AddressScheme,
     "has a scheme other than https:// and http://: it must start "
     "with %2",
     "的协议不是 https:// 或 http://：必须以 %2开头"},
    {SettingsFault::AddressNoHost, "has no host after the scheme", "在协议之后没有主机名"},
    {SettingsFault::AddressUserName, "must not hold a user name (\"@\")", "不能包含用户名（“@”）"},
    {SettingsFault::AddressQuery, "must not hold a query (\"?\")", "不能包含查询部分（“?”）"},
    {SettingsFault::AddressFragment, "must not hold a fragment (\"#\")", "不能包含片段（“#”）"},
    {SettingsFault::AddressPath, "must not hold a path: only the scheme, the host and a port",
     "不能包含路径：只能有协议、主机名和端口"},
    {SettingsFault::AddressPort, "has a port that is not a number from 1 to 65535",
     "的端口不是 1 到 65535 之间的数字"},
    {SettingsFault::AddressHost,
     "has a host that is neither a name of letters, digits, \"-\" and \".\" nor a bracketed IPv6 "
     "address",
     "的主机名既不是由字母、数字、“-”和“.”组成的名称，也不是方括号中的 IPv6 地址"},
    {SettingsFault::AddressPlainHttp,
     "uses plain http:// for a host that is not loopback: it must start with %2",
     "对非本机的主机使用了 http://：必须以 %2开头"},
};

// The schemes an address may start with, as the address rule allows them.
constexpr FaultWording kSchemesAllowed = {
    SettingsFault::None, "https://, or http:// for 127.0.0.1, [::1] or localhost",
    "https://（127.0.0.1、[::1] 或 localhost 也可以用 http://）"};

// The row for `fault`, or nullptr.
template <std::size_t count>
constexpr const FaultWording* find(const FaultWording (&rows)[count], SettingsFault fault) {
  // The first row with the fault wins. No match is an ordinary answer, as callers use nullptr to
  // tell which table a fault belongs to.
  for (const FaultWording& row : rows) {
    if (row.key == fault) return &row;
  }
  return nullptr;
}

// A number of bytes with its thousands grouped, as "2,048".
std::string grouped(long number) {
  const std::string digits = std::to_string(number);
  std::string shown;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    // A comma goes in where the number of digits still to come is a multiple of three: for 2048,
    // position 1 leaves three digits, which gives "2,048". A minus sign would be counted as a
    // digit, so the number must not be negative.
    if (at > 0 && (digits.size() - at) % 3 == 0) shown += ',';
    shown += digits[at];
  }
  return shown;
}

// A label as a name in a sentence: without its mnemonic ("&c", or "(&C)" as Chinese labels
// write it) and its closing colon.
std::string labelAsName(std::string_view label) {
  std::string name;
  for (std::size_t at = 0; at < label.size(); ++at) {
    // An ampersand marks a mnemonic when something other than an ampersand follows. In "A && B"
    // the first one is kept and the second, followed by a space, is dropped, which leaves "A & B".
    const bool mnemonic = label[at] == '&' && at + 1 < label.size() && label[at + 1] != '&';
    // For "(&C)" the bracket already copied is taken back, and the letter and closing bracket are
    // skipped, two steps here and one by the loop. In "&Code" only the ampersand goes.
    if (mnemonic && !name.empty() && name.back() == '(' && at + 2 < label.size() &&
        label[at + 2] == ')') {
      name.pop_back();
      at += 2;
    } else if (!mnemonic) {
      name += label[at];
    }
  }
  // The fullwidth colon takes three bytes in UTF-8, so it is matched and erased as a whole, not by
  // its last byte.
  constexpr std::string_view kWideColon = "\xEF\xBC\x9A";
  for (;;) {
    if (!name.empty() && name.back() == ':') {
      name.pop_back();
    } else if (name.ends_with(kWideColon)) {
      name.erase(name.size() - kWideColon.size());
    } else {
      break;
    }
  }
  // Spaces are trimmed after the colons, so that "Name :" becomes "Name". A label of nothing but
  // spaces gives an empty name.
  const auto first = name.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return name.substr(first, name.find_last_not_of(' ') + 1 - first);
}

}  // namespace

std::string_view SettingsWords::words(SettingsFault fault) const {
  const FaultWording* row = find(kFileFaults, fault);
  if (row == nullptr) row = find(kValueFaults, fault);
  return row != nullptr ? row->in(catalogue_.language()) : std::string_view();
}

std::string SettingsWords::valueWords(const SettingsProblem& problem) const {
  // A key other than AppCode gets the address limit. Both marks are supplied in the order the
  // table numbers them, whether or not the row's words use them.
  const long limit =
      problem.key == SettingsKey::AppCode ? Settings::kMaxCodeBytes : Settings::kMaxAddressBytes;
  const FaultWording* row = find(kValueFaults, problem.fault);
  if (row == nullptr) return {};
  return fillMarks(row->in(catalogue_.language()),
                   {grouped(limit), kSchemesAllowed.in(catalogue_.language())});
}

std::string SettingsWords::problemText(const SettingsProblem& problem) const {
  if (problem.isNone()) return {};
  // The fault decides before the key does, so a fault of the file gives its whole sentence
  // whatever key the problem carries. The size limit is held in bytes and divided here, because
  // the words give the unit as KiB.
  if (const FaultWording* sentence = find(kFileFaults, problem.fault)) {
    return fillMarks(sentence->in(catalogue_.language()),
                     {problem.file, problem.detail, grouped(Settings::kMaxFileBytes / 1024)});
  }
  const std::string_view key = problem.key == SettingsKey::AppCode ? "appCode" : "baseAddress";
  return catalogue_.text(MessageId::SettingsKeyFault, {problem.file, key, valueWords(problem)});
}

std::string SettingsWords::entryText(const SettingsProblem& problem) const {
  if (problem.isNone()) return {};
  // Without a key there is no field to name, and fieldLabel would answer with the address label.
  if (problem.key == SettingsKey::None) return problemText(problem);
  return catalogue_.text(MessageId::EntryProblem,
                         {labelAsName(fieldLabel(problem.key)), valueWords(problem)});
}

std::string SettingsWords::fieldLabel(SettingsKey key) const {
  return catalogue_.text(key == SettingsKey::AppCode ? MessageId::FieldAppCode
                                                     : MessageId::FieldBaseAddress);
}

}  // namespace idq
