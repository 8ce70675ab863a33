#include "app/lookup/LookupWords.h"

#include "app/query/Settings.h"

namespace idq {
namespace {

// `%1` and `%2` filled in one pass, as the desktop program's catalogue writes its
// place-holders: a value that itself holds "%2" (a path may) is shown as it is.
std::string filled(const std::string& text, const std::string& first,
                   const std::string& second = {}) {
  std::string result;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const bool mark = text[at] == '%' && at + 1 < text.size();
    if (mark && text[at + 1] == '1') {
      result += first;
      ++at;
    } else if (mark && text[at + 1] == '2') {
      result += second;
      ++at;
    } else {
      result += text[at];
    }
  }
  return result;
}

}  // namespace

std::string LookupWords::pick(const char* english, const char* chinese) const {
  return language_ == MessageLanguage::Chinese ? chinese : english;
}

std::string LookupWords::usage() const {
  return pick(
      "usage: idcard-lookup [--json] NUMBER...\n"
      "       idcard-lookup [--json] -\n"
      "Looks up each card number on the lookup service named in the settings file of\n"
      "idcard-query, one paid query per number; - reads the numbers from standard input,\n"
      "one per line. See idcard-lookup(1).\n",
      "用法：idcard-lookup [--json] 号码...\n"
      "      idcard-lookup [--json] -\n"
      "在 idcard-query 设置文件所指定的查询服务上逐个查询身份证号码，每个号码计费一次；\n"
      "- 表示从标准输入读取号码，每行一个。详见 idcard-lookup(1)。\n");
}

std::string LookupWords::unknownOption(const std::string& option) const {
  return filled(pick("unknown option %1", "未知选项 %1"), option);
}

std::string LookupWords::bothSources() const {
  return pick("numbers come from the arguments or from standard input, not both",
              "号码要么来自参数，要么来自标准输入，不能两者兼有");
}

std::string LookupWords::noNumber() const {
  return pick("no card number given", "没有给出身份证号码");
}

std::string LookupWords::coreDumpsStayOn() const {
  return pick("core dumps cannot be switched off", "无法关闭核心转储");
}

std::string LookupWords::fatalError(const char* what) const {
  const std::string english = what;
  std::string said = english;
  if (english == "out of memory") said = pick("out of memory", "内存不足");
  if (english == "text array index out of range") {
    said = pick("text array index out of range", "文本数组下标越界");
  }
  return filled(pick("fatal error: %1", "严重错误：%1"), said);
}

std::string LookupWords::settingsProblem(const SettingsProblem& problem) const {
  const std::string& file = problem.file;
  const std::string& detail = problem.detail;
  switch (problem.fault) {
    case SettingsFault::None:
      return {};
    case SettingsFault::Missing:
      return filled(pick("settings file %1 is missing; it must hold a [service] section with the "
                         "keys appCode and baseAddress: start idcard-query once to write it, or "
                         "write it yourself (see idcard-lookup(1))",
                         "设置文件 %1 不存在；它必须包含 [service] 段以及 appCode 和 baseAddress "
                         "两个键：请先运行一次 idcard-query 写入设置，或自行编写（见 "
                         "idcard-lookup(1)）"),
                    file);
    case SettingsFault::Unreadable:
      return filled(pick("settings file %1 cannot be read: %2", "无法读取设置文件 %1：%2"), file,
                    detail);
    case SettingsFault::Directory:
      return filled(pick("settings file %1 is a directory", "设置文件 %1 是一个目录"), file);
    case SettingsFault::NotRegularFile:
      return filled(pick("settings file %1 is not a regular file", "设置文件 %1 不是普通文件"),
                    file);
    case SettingsFault::TooLarge:
      return filled(pick("settings file %1 is larger than 64 KiB", "设置文件 %1 大于 64 KiB"),
                    file);
    case SettingsFault::OpenToOthers:
      return filled(pick("settings file %1 can be changed by other users; make it private with "
                         "chmod 600",
                         "设置文件 %1 可以被其他用户修改；请用 chmod 600 把它设为私有"),
                    file);
    case SettingsFault::OwnedByOthers:
      return filled(pick("settings file %1 belongs to another user; only a file of your own or "
                         "root's is used",
                         "设置文件 %1 属于其他用户；只使用你自己或 root 的文件"),
                    file);
    case SettingsFault::FolderOwnedByOthers:
      return filled(pick("settings file %1 is in a folder that belongs to another user, %2; only "
                         "folders of your own or root's are trusted",
                         "设置文件 %1 所在的文件夹 %2 属于其他用户；只信任你自己或 root "
                         "的文件夹"),
                    file, detail);
    case SettingsFault::FolderOpenToOthers:
      return filled(pick("settings file %1 is in a folder that other users can change; make it "
                         "private with chmod 700 %2",
                         "设置文件 %1 所在的文件夹可以被其他用户修改；请用 chmod 700 %2 "
                         "把它设为私有"),
                    file, detail);
    case SettingsFault::Utf16:
      return filled(pick("settings file %1 is in UTF-16, not UTF-8 or ASCII; save it as UTF-8",
                         "设置文件 %1 的编码是 UTF-16，而不是 UTF-8 或 ASCII；请把它另存为 UTF-8"),
                    file);
    case SettingsFault::NotSaved:
      return filled(pick("settings file %1 cannot be saved: %2", "无法保存设置文件 %1：%2"), file,
                    detail);
    default:
      break;
  }
  const std::string key = problem.key == SettingsKey::AppCode ? "appCode" : "baseAddress";
  std::string why;
  switch (problem.fault) {
    case SettingsFault::KeyMissing:
      why = pick("is missing or empty", "缺失或为空");
      break;
    case SettingsFault::CodeNotPrintable:
      why =
          pick("must be printable ASCII with no spaces", "只能包含可打印的 ASCII 字符，不能有空格");
      break;
    case SettingsFault::AddressNotAscii:
      why = pick("must be plain ASCII with no spaces", "只能是 ASCII 字符，不能有空格");
      break;
    case SettingsFault::AddressScheme:
      why = pick("must start with https://", "必须以 https:// 开头");
      break;
    case SettingsFault::AddressNoHost:
      why = pick("has no host after the scheme", "在协议之后没有主机名");
      break;
    case SettingsFault::AddressUserName:
      why = pick("must not hold a user name (\"@\")", "不能包含用户名（“@”）");
      break;
    case SettingsFault::AddressQuery:
      why = pick("must not hold a query (\"?\")", "不能包含查询部分（“?”）");
      break;
    case SettingsFault::AddressFragment:
      why = pick("must not hold a fragment (\"#\")", "不能包含片段（“#”）");
      break;
    case SettingsFault::AddressPath:
      why = pick("must not hold a path: only the scheme, the host and a port",
                 "不能包含路径：只能有协议、主机名和端口");
      break;
    case SettingsFault::AddressPort:
      why = pick("has a port that is not a number from 1 to 65535",
                 "的端口不是 1 到 65535 之间的数字");
      break;
    case SettingsFault::AddressHost:
      why = pick(
          "has a host that is neither a name of letters, digits, \"-\" and \".\" nor a "
          "bracketed IPv6 address",
          "的主机名既不是由字母、数字、“-”和“.”组成的名称，也不是方括号中的 IPv6 地址");
      break;
    case SettingsFault::AddressPlainHttp:
      why = pick(
          "must start with https:// (plain http:// is only allowed for 127.0.0.1, [::1] or "
          "localhost)",
          "必须以 https:// 开头（只有 127.0.0.1、[::1] 或 localhost 才允许使用 http://）");
      break;
    default:
      break;
  }
  return filled(
             pick("settings file %1: key %2 in [service] ", "设置文件 %1：[service] 段中的键 %2 "),
             file, key) +
         why;
}

std::string LookupWords::settingsReadableByOthers(const std::string& file) const {
  return filled(pick("settings file %1 can be read by other users, and it holds the application "
                     "code; make it private with chmod 600",
                     "设置文件 %1 可以被其他用户读取，而它含有应用代码；请用 chmod 600 "
                     "把它设为私有"),
                file);
}

std::string LookupWords::lookupFailed(const std::string& reason) const {
  return filled(pick("lookup failed: %1", "查询失败：%1"), reason);
}

std::string LookupWords::notCheckCharacter(int number) const {
  return filled(pick("number %1: the last character is not the check character of an 18-digit "
                     "number; looking it up all the same",
                     "第 %1 个号码：最后一位不是 18 位号码的校验码；仍然查询"),
                std::to_string(number));
}

std::string LookupWords::stoppedReadingInput() const {
  return pick(
      "stopped at the first empty answer (the balance is probably used up): the rest of "
      "standard input was not read",
      "遇到第一个空回答时停止（余额可能已用完）：标准输入的其余部分没有读取");
}

std::string LookupWords::stoppedWithNumbersLeft(std::size_t left) const {
  return filled(pick("stopped at the first empty answer (the balance is probably used up): %1 "
                     "more not looked up",
                     "遇到第一个空回答时停止（余额可能已用完）：还有 %1 个号码没有查询"),
                std::to_string(left));
}

}  // namespace idq
