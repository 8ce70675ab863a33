#include "app/query/MessageCatalogue.h"

#include <cstddef>
#include <iterator>
#include <utility>

#include "app/query/QueryServices.h"
#include "app/settings/Settings.h"
#include "text/Fatal.h"

namespace idq {
namespace {

template <typename Key>
struct Wording {
  Key key;
  std::string_view english;
  std::string_view chinese;
};

// One row per message, in the order of MessageId.
constexpr Wording<MessageId> kMessages[] = {
    {MessageId::SettingsMissingHowToWrite,
     ": start idcard-query once to write it, or write it yourself (see idcard-lookup(1))",
     "：请先运行一次 idcard-query 写入设置，或自行编写（见 idcard-lookup(1)）"},
    {MessageId::SettingsKeyFault, "settings file %1: key %2 in [service] %3",
     "设置文件 %1：[service] 段中的键 %2 %3"},
    {MessageId::SettingsReadableByOthers,
     "settings file %1 can be read by other users, and it holds the application code; make it "
     "private with chmod 600",
     "设置文件 %1 可以被其他用户读取，而它含有应用代码；请用 chmod 600 把它设为私有"},

    {MessageId::DialogHeading, "Lookup service settings", "查询服务设置"},
    {MessageId::DialogWhere, "They are saved, readable by you alone, in %1",
     "设置将保存在 %1 中，只有您本人可以读取"},
    {MessageId::DialogCodeRefused, "The service refused the application code: type the right one.",
     "查询服务拒绝了应用代码：请输入正确的代码。"},
    {MessageId::FieldAppCode, "Application &code:", "应用代码(&C)："},
    {MessageId::FieldBaseAddress, "Service &address:", "服务地址(&A)："},
    {MessageId::DialogShowCode, "&Show the code", "显示代码(&S)"},
    {MessageId::DialogSave, "Sa&ve", "保存(&V)"},
    {MessageId::DialogCancel, "Cancel", "取消"},
    // A field's name and what is wrong with its value.
    {MessageId::EntryProblem, "%1 %2", "%1%2"},

    {MessageId::LookupFailed, "lookup failed: %1", "查询失败：%1"},
    {MessageId::FailedHttpStatus, "the service answered with HTTP status %1",
     "查询服务返回了 HTTP 状态 %1"},
    {MessageId::FailedCodeRefused, "the service refused the application code (HTTP status %1)",
     "查询服务拒绝了应用代码（HTTP 状态 %1）"},
    {MessageId::FailedHostNotFound, "the service's host name cannot be found",
     "找不到查询服务的主机名"},
    {MessageId::FailedNoConnection, "the service cannot be reached", "无法连接到查询服务"},
    {MessageId::FailedConnectTimeout, "no connection to the service within %1 s",
     "%1 秒内未能连接到查询服务"},
    {MessageId::FailedNoAnswer, "no answer within %1 s", "%1 秒内没有收到回答"},
    {MessageId::FailedTotalTimeout, "the exchange took longer than %1 s", "通信超过了 %1 秒"},
    {MessageId::FailedTls, "the secure connection (TLS) to the service failed",
     "与查询服务的安全连接（TLS）失败"},
    {MessageId::FailedCaStore, "the CA certificates that verify the service cannot be loaded",
     "无法加载用于验证查询服务的 CA 证书"},
    {MessageId::FailedClosedEarly,
     "the connection closed before the answer came; the lookup was not sent again",
     "回答到达之前连接已关闭；查询没有重新发送"},
    {MessageId::FailedBroken, "the connection broke off during the exchange", "通信过程中连接中断"},
    {MessageId::FailedCutAtLimit, "the answer is longer than %1 bytes", "回答长于 %1 个字节"},
    {MessageId::FailedCancelled, "the lookup was cancelled", "查询已取消"},
    {MessageId::FailedNoModule, "the lookup module cannot be loaded", "无法加载查询模块"},
    {MessageId::FailedOther, "the exchange with the service failed", "与查询服务的通信失败"},
    {MessageId::CoreDumpsStayOn, "core dumps cannot be switched off", "无法关闭核心转储"},
    {MessageId::FatalError, "fatal error: %1", "严重错误：%1"},
    // The English words are the text layer's own, which it hands to the fatal handler.
    {MessageId::OutOfMemory, kOutOfMemory, "内存不足"},
    {MessageId::IndexOutOfRange, kTextArrayIndexOutOfRange, "文本数组下标越界"},

    {MessageId::LookupModuleMissing,
     "the lookup module idq-fetch.so is missing: it belongs beside the program or in "
     "../lib/idcard-query; reinstall the program",
     "查询模块 idq-fetch.so 不存在：它应该在程序旁边或 ../lib/idcard-query 中；请重新安装本程序"},
    {MessageId::LookupModuleUnloadable, "the lookup module cannot be loaded: %1",
     "无法加载查询模块：%1"},
    {MessageId::NoStayOnTop,
     "running as a Wayland client, where the window can neither centre itself nor stay on top of "
     "other windows",
     "正以 Wayland 客户端运行，窗口既不能居中，也不能保持在其他窗口之上"},
    {MessageId::NoDisplay,
     "no display could be opened: neither an X server (DISPLAY) nor a Wayland compositor "
     "(WAYLAND_DISPLAY) could be reached",
     "无法打开显示：X 服务器（DISPLAY）和 Wayland 合成器（WAYLAND_DISPLAY）都无法连接"},
    {MessageId::QueryUsage,
     "usage: idcard-query [--settings]\n"
     "Looks up resident identity card numbers in a desktop window, on the lookup service named\n"
     "in the settings file $XDG_CONFIG_HOME/idcard-query/settings.ini.\n"
     "  --settings  change the application code and the service address in their dialog\n"
     "  --help      show this help and exit\n"
     "  --version   show the version and exit\n"
     "See idcard-query(1).\n",
     "用法：idcard-query [--settings]\n"
     "在桌面窗口中查询居民身份证号码，使用设置文件\n"
     "$XDG_CONFIG_HOME/idcard-query/settings.ini 所指定的查询服务。\n"
     "  --settings  在设置对话框中修改应用代码和服务地址\n"
     "  --help      显示本帮助并退出\n"
     "  --version   显示版本并退出\n"
     "详见 idcard-query(1)。\n"},
    {MessageId::BadCommandLine, "unknown argument on the command line; see idcard-query --help",
     "命令行中有未知参数；请参阅 idcard-query --help"},

    {MessageId::LookupUsage,
     "usage: idcard-lookup [--json] [--jobs N] [--any] NUMBER...\n"
     "       idcard-lookup [--json] [--jobs N] [--any] -\n"
     "       idcard-lookup --check [--json] NUMBER... | -\n"
     "       idcard-lookup --version | --help\n"
     "Looks up each card number on the lookup service named in the settings file of\n"
     "idcard-query, one paid query per distinct number; - reads the numbers from standard\n"
     "input, one per line.\n"
     "  --json      one JSON object per line\n"
     "  --jobs N    up to N lookups at once (%1 to %2, default %3)\n"
     "  --any       also send numbers without the form of a card number\n"
     "  --check     no lookup: check each number's form, check character and birth date\n"
     "See idcard-lookup(1).\n",
     "用法：idcard-lookup [--json] [--jobs N] [--any] 号码...\n"
     "      idcard-lookup [--json] [--jobs N] [--any] -\n"
     "      idcard-lookup --check [--json] 号码... | -\n"
     "      idcard-lookup --version | --help\n"
     "在 idcard-query 设置文件所指定的查询服务上逐个查询身份证号码，每个不同的号码计费一次；\n"
     "- 表示从标准输入读取号码，每行一个。\n"
     "  --json      每行输出一个 JSON 对象\n"
     "  --jobs N    最多同时查询 N 个号码（%1 到 %2，默认 %3）\n"
     "  --any       不符合身份证号码格式的号码也发送\n"
     "  --check     不查询：只检查每个号码的格式、校验码和出生日期\n"
     "详见 idcard-lookup(1)。\n"},
    {MessageId::UnknownOption, "unknown option %1", "未知选项 %1"},
    {MessageId::BothSources, "numbers come from the arguments or from standard input, not both",
     "号码要么来自参数，要么来自标准输入，不能两者兼有"},
    {MessageId::NoNumber, "no card number given", "没有给出身份证号码"},
    {MessageId::StoppedWithNumbersLeft,
     "stopped at the first empty answer (the balance is probably used up): %1 more not looked "
     "up",
     "遇到第一个空回答时停止（余额可能已用完）：还有 %1 个号码没有查询"},
    {MessageId::LinePosition, "line %1", "第 %1 行"},
    {MessageId::ArgumentPosition, "argument %1", "第 %1 个参数"},
    {MessageId::HeadingLine, " (line %1)", "（第 %1 行）"},
    {MessageId::HeadingLineRepeat, " (line %1, a repeat: not looked up again)",
     "（第 %1 行，重复，不再查询）"},
    {MessageId::HeadingRepeat, " (a repeat: not looked up again)", "（重复，不再查询）"},
    {MessageId::WrongCheckCharacter,
     "the last character is not the check character of an 18-digit number; looking it up all "
     "the same",
     "最后一位不是 18 位号码的校验码；仍然查询"},
    {MessageId::RefusalTooLong, "the number is longer than %1 bytes", "号码长于 %1 个字节"},
    {MessageId::RefusalNulByte, "the number holds a NUL byte", "号码含有 NUL 字节"},
    {MessageId::RefusalNotUtf8, "the number holds bytes that are not UTF-8",
     "号码含有不是 UTF-8 的字节"},
    {MessageId::RefusalNotGbk,
     "the number holds a character that GBK cannot hold; it would reach the service as \"?\"",
     "号码含有 GBK 无法表示的字符；它会以“?”送到查询服务"},
    {MessageId::RefusalNotCardForm,
     "not the form of a card number (17 digits and a digit or X, or 15 digits); --any sends it "
     "all the same",
     "不是身份证号码的格式（17 位数字加一位数字或 X，或 15 位数字）；用 --any 仍可发送"},
    {MessageId::NotLookedUp, "not looked up: %1", "未查询：%1"},
    {MessageId::StoppedCodeRefused,
     "stopped: the service refused the application code (HTTP status %1), so it would refuse "
     "every lookup: %2 more not looked up",
     "已停止：查询服务拒绝了应用代码（HTTP 状态 %1），其余查询也会被拒绝：还有 %2 "
     "个号码没有查询"},
    {MessageId::Interrupted, "interrupted: no further lookup; waiting for the %1 under way",
     "已中断：不再开始新的查询；正在等待进行中的 %1 个查询"},
    // Numbers, shown, heading only, refused, repeats, failed, gave nothing, not looked up.
    {MessageId::Summary,
     "%1 numbers: %2 shown, %3 heading only, %4 refused, %5 repeats, %6 failed, %7 gave "
     "nothing, %8 not looked up",
     "共 %1 个号码：显示 %2，仅标题 %3，拒绝 %4，重复 %5，失败 %6，无回答 %7，未查询 %8"},
    // Distinct numbers, sent, answered (paid), answered but neither printed nor kept.
    {MessageId::SummaryPaid, "%1 distinct, %2 sent, %3 answered, %4 lost",
     "不同号码 %1，已发送 %2，已回答 %3，丢失 %4"},
    {MessageId::OutputFailed, "cannot write to standard output (%1): no further lookup",
     "无法写入标准输出（%1）：不再查询"},
    {MessageId::BadJobs, "--jobs takes a number from %1 to %2, not %3",
     "--jobs 需要 %1 到 %2 之间的数字，而不是 %3"},
    {MessageId::CheckForm18, "form: 18 digits\n", "格式：18 位\n"},
    {MessageId::CheckForm15, "form: 15 digits (the old form)\n", "格式：15 位（旧号码）\n"},
    {MessageId::CheckEighteenDigits, "18-digit form: %1\n", "18 位号码：%1\n"},
    {MessageId::CheckCharacterRight, "check character: %1, right\n", "校验码：%1，正确\n"},
    {MessageId::CheckCharacterWrong, "check character: wrong, it should be %1\n",
     "校验码：错误，应为 %1\n"},
    {MessageId::CheckBirthNotReal, "birth date: not a real date up to today\n",
     "出生日期：不是今天以前的真实日期\n"},
    {MessageId::CheckBirthDate, "birth date: %1\n", "出生日期：%1\n"},
    {MessageId::CheckSexMale, "sex: male\n", "性别：男\n"},
    {MessageId::CheckSexFemale, "sex: female\n", "性别：女\n"},
};

// Whole sentences about the settings file: %1 is the file, %2 the problem's detail.
constexpr Wording<SettingsFault> kFileFaults[] = {
    {SettingsFault::Missing,
     "settings file %1 is missing; it must hold a [service] section with the keys appCode and "
     "baseAddress",
     "设置文件 %1 不存在；它必须包含 [service] 段以及 appCode 和 baseAddress 两个键"},
    {SettingsFault::Unreadable, "settings file %1 cannot be read: %2", "无法读取设置文件 %1：%2"},
    {SettingsFault::Directory, "settings file %1 is a directory", "设置文件 %1 是一个目录"},
    {SettingsFault::NotRegularFile, "settings file %1 is not a regular file",
     "设置文件 %1 不是普通文件"},
    {SettingsFault::TooLarge, "settings file %1 is larger than 64 KiB", "设置文件 %1 大于 64 KiB"},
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
    {SettingsFault::NotSaved, "settings file %1 cannot be saved: %2", "无法保存设置文件 %1：%2"},
};

// What is wrong with one value, as the end of a sentence that begins with its key.
constexpr Wording<SettingsFault> kValueFaults[] = {
    {SettingsFault::KeyMissing, "is missing or empty", "缺失或为空"},
    {SettingsFault::CodeNotPrintable, "must be printable ASCII with no spaces",
     "只能包含可打印的 ASCII 字符，不能有空格"},
    {SettingsFault::AddressNotAscii, "must be plain ASCII with no spaces",
     "只能是 ASCII 字符，不能有空格"},
    {SettingsFault::AddressScheme, "must start with https://", "必须以 https:// 开头"},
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
     "must start with https:// (plain http:// is only allowed for 127.0.0.1, [::1] or "
     "localhost)",
     "必须以 https:// 开头（只有 127.0.0.1、[::1] 或 localhost 才允许使用 http://）"},
};

// A message added to MessageId without its row, a row out of place, or a language left empty
// stops the build.
constexpr bool everyMessageInPlace() {
  if (std::size(kMessages) != static_cast<std::size_t>(MessageId::Count)) return false;
  for (std::size_t at = 0; at < std::size(kMessages); ++at) {
    if (static_cast<std::size_t>(kMessages[at].key) != at) return false;
    if (kMessages[at].english.empty() || kMessages[at].chinese.empty()) return false;
  }
  return true;
}
static_assert(everyMessageInPlace(), "kMessages needs one row per MessageId, in order");

// The row for `key`, or nullptr.
template <typename Key, std::size_t count>
constexpr const Wording<Key>* find(const Wording<Key> (&rows)[count], Key key) {
  for (const Wording<Key>& row : rows) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

// The row's words in the language; empty for no row.
template <typename Key>
std::string_view in(MessageLanguage language, const Wording<Key>* row) {
  if (row == nullptr) return {};
  return language == MessageLanguage::Chinese ? row->chinese : row->english;
}

// A label as a name in a sentence: without its mnemonic ("&c", or "(&C)" as Chinese labels
// write it) and its closing colon.
std::string labelAsName(std::string_view label) {
  std::string name;
  for (std::size_t at = 0; at < label.size(); ++at) {
    const bool mnemonic = label[at] == '&' && at + 1 < label.size() && label[at + 1] != '&';
    if (mnemonic && !name.empty() && name.back() == '(' && at + 2 < label.size() &&
        label[at + 2] == ')') {
      name.pop_back();
      at += 2;
    } else if (!mnemonic) {
      name += label[at];
    }
  }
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
  const auto first = name.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return name.substr(first, name.find_last_not_of(' ') + 1 - first);
}

// Milliseconds as seconds, with no more decimals than they need: "30", "0.25".
std::string secondsText(long long milliseconds) {
  std::string text = std::to_string(milliseconds / 1000);
  const long long rest = milliseconds % 1000;
  if (milliseconds < 0 || rest == 0) return text;
  std::string decimals = std::to_string(1000 + rest).substr(1);
  while (decimals.back() == '0') decimals.pop_back();
  return text + "." + decimals;
}

// The message for each kind of failure but HttpStatus, which depends on the status too.
constexpr std::pair<FetchFailure, MessageId> kFailureWords[] = {
    {FetchFailure::HostNotFound, MessageId::FailedHostNotFound},
    {FetchFailure::NoConnection, MessageId::FailedNoConnection},
    {FetchFailure::ConnectTimeout, MessageId::FailedConnectTimeout},
    {FetchFailure::NoAnswer, MessageId::FailedNoAnswer},
    {FetchFailure::TotalTimeout, MessageId::FailedTotalTimeout},
    {FetchFailure::Tls, MessageId::FailedTls},
    {FetchFailure::CaStore, MessageId::FailedCaStore},
    {FetchFailure::ClosedEarly, MessageId::FailedClosedEarly},
    {FetchFailure::Broken, MessageId::FailedBroken},
    {FetchFailure::CutAtLimit, MessageId::FailedCutAtLimit},
    {FetchFailure::Cancelled, MessageId::FailedCancelled},
    {FetchFailure::NoModule, MessageId::FailedNoModule},
    {FetchFailure::Other, MessageId::FailedOther},
};

}  // namespace

std::string fillMarks(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char next = at + 1 < text.size() ? text[at + 1] : '\0';
    if (text[at] != '%' || next < '1' || next > '9') {
      result += text[at];
      continue;
    }
    const auto index = static_cast<std::size_t>(next - '1');
    if (index < values.size()) result += values.begin()[index];
    ++at;
  }
  return result;
}

std::string_view MessageCatalogue::words(MessageId id) const {
  const auto at = static_cast<std::size_t>(id);
  return in(language_, at < std::size(kMessages) ? &kMessages[at] : nullptr);
}

std::string_view MessageCatalogue::words(SettingsFault fault) const {
  const auto* sentence = find(kFileFaults, fault);
  return in(language_, sentence != nullptr ? sentence : find(kValueFaults, fault));
}

std::string MessageCatalogue::text(MessageId id,
                                   std::initializer_list<std::string_view> values) const {
  return fillMarks(words(id), values);
}

std::string MessageCatalogue::settingsProblem(const SettingsProblem& problem) const {
  if (problem.isNone()) return {};
  if (const auto* sentence = find(kFileFaults, problem.fault)) {
    return fillMarks(in(language_, sentence), {problem.file, problem.detail});
  }
  const std::string_view key = problem.key == SettingsKey::AppCode ? "appCode" : "baseAddress";
  return text(MessageId::SettingsKeyFault,
              {problem.file, key, in(language_, find(kValueFaults, problem.fault))});
}

std::string MessageCatalogue::settingsEntryProblem(const SettingsProblem& problem) const {
  if (problem.isNone()) return {};
  if (problem.key == SettingsKey::None) return settingsProblem(problem);
  return text(MessageId::EntryProblem, {labelAsName(settingsFieldLabel(problem.key)),
                                        in(language_, find(kValueFaults, problem.fault))});
}

std::string MessageCatalogue::settingsFieldLabel(SettingsKey key) const {
  return text(key == SettingsKey::AppCode ? MessageId::FieldAppCode : MessageId::FieldBaseAddress);
}

std::string MessageCatalogue::fetchFailure(FetchFailure kind, int status, long long limit) const {
  if (kind == FetchFailure::None) return {};
  if (kind == FetchFailure::HttpStatus) {
    return text(
        IsCodeRefusalStatus(status) ? MessageId::FailedCodeRefused : MessageId::FailedHttpStatus,
        {std::to_string(status)});
  }
  MessageId id = MessageId::FailedOther;
  for (const auto& [failure, words] : kFailureWords) {
    if (failure == kind) id = words;
  }
  const bool timeOut = kind == FetchFailure::ConnectTimeout || kind == FetchFailure::NoAnswer ||
                       kind == FetchFailure::TotalTimeout;
  return text(id, {timeOut ? secondsText(limit) : std::to_string(limit)});
}

std::string MessageCatalogue::lookupFailed(FetchFailure kind, int status, long long limit) const {
  return text(MessageId::LookupFailed, {fetchFailure(kind, status, limit)});
}

std::string MessageCatalogue::fatalError(const char* what) const {
  std::string said = what == nullptr ? "" : what;
  for (const MessageId known : {MessageId::OutOfMemory, MessageId::IndexOutOfRange}) {
    if (said == MessageCatalogue(MessageLanguage::English).words(known)) {
      said = words(known);
      break;
    }
  }
  return text(MessageId::FatalError, {said});
}

}  // namespace idq
