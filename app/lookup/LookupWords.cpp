#include "app/lookup/LookupWords.h"

#include "app/lookup/NumberForm.h"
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
      "usage: idcard-lookup [--json] [--jobs N] [--any] NUMBER...\n"
      "       idcard-lookup [--json] [--jobs N] [--any] -\n"
      "       idcard-lookup --check [--json] NUMBER... | -\n"
      "       idcard-lookup --version | --help\n"
      "Looks up each card number on the lookup service named in the settings file of\n"
      "idcard-query, one paid query per distinct number; - reads the numbers from standard\n"
      "input, one per line.\n"
      "  --json      one JSON object per line\n"
      "  --jobs N    up to N lookups at once (1 to 16, default 4)\n"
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
      "  --jobs N    最多同时查询 N 个号码（1 到 16，默认 4）\n"
      "  --any       不符合身份证号码格式的号码也发送\n"
      "  --check     不查询：只检查每个号码的格式、校验码和出生日期\n"
      "详见 idcard-lookup(1)。\n");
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

std::string LookupWords::stoppedWithNumbersLeft(std::size_t left) const {
  return filled(pick("stopped at the first empty answer (the balance is probably used up): %1 "
                     "more not looked up",
                     "遇到第一个空回答时停止（余额可能已用完）：还有 %1 个号码没有查询"),
                std::to_string(left));
}

std::string LookupWords::version() const { return "idcard-lookup " IDQ_VERSION "\n"; }

std::string LookupWords::position(int line, int argument) const {
  return line > 0 ? filled(pick("line %1", "第 %1 行"), std::to_string(line))
                  : filled(pick("argument %1", "第 %1 个参数"), std::to_string(argument));
}

std::string LookupWords::numberHeading(const std::string& shown, int line, bool repeat) const {
  std::string where;
  if (line > 0 && repeat) {
    where =
        filled(pick(" (line %1, a repeat: not looked up again)", "（第 %1 行，重复，不再查询）"),
               std::to_string(line));
  } else if (line > 0) {
    where = filled(pick(" (line %1)", "（第 %1 行）"), std::to_string(line));
  } else if (repeat) {
    where = pick(" (a repeat: not looked up again)", "（重复，不再查询）");
  }
  return shown + where + "\n";
}

std::string LookupWords::wrongCheckCharacter() const {
  return pick(
      "the last character is not the check character of an 18-digit number; looking it up all "
      "the same",
      "最后一位不是 18 位号码的校验码；仍然查询");
}

std::string LookupWords::refusal(NumberFault fault) const {
  switch (fault) {
    case NumberFault::TooLong:
      return pick("the number is longer than 64 bytes", "号码长于 64 个字节");
    case NumberFault::NulByte:
      return pick("the number holds a NUL byte", "号码含有 NUL 字节");
    case NumberFault::NotUtf8:
      return pick("the number holds bytes that are not UTF-8", "号码含有不是 UTF-8 的字节");
    case NumberFault::NotCardForm:
      return pick(
          "not the form of a card number (17 digits and a digit or X, or 15 digits); --any "
          "sends it all the same",
          "不是身份证号码的格式（17 位数字加一位数字或 X，或 15 位数字）；用 --any 仍可发送");
    case NumberFault::None:
      break;
  }
  return {};
}

std::string LookupWords::notLookedUp(const std::string& why) const {
  return filled(pick("not looked up: %1", "未查询：%1"), why);
}

std::string LookupWords::stoppedCodeRefused(int status, std::size_t left) const {
  return filled(pick("stopped: the service refused the application code (HTTP status %1), so it "
                     "would refuse every lookup: %2 more not looked up",
                     "已停止：查询服务拒绝了应用代码（HTTP 状态 %1），其余查询也会被拒绝：还有 "
                     "%2 个号码没有查询"),
                std::to_string(status), std::to_string(left));
}

std::string LookupWords::interrupted(std::size_t underWay) const {
  return filled(pick("interrupted: no further lookup; waiting for the %1 under way",
                     "已中断：不再开始新的查询；正在等待进行中的 %1 个查询"),
                std::to_string(underWay));
}

std::string LookupWords::summary(const LookupCounts& counts) const {
  const auto n = [](std::size_t count) { return std::to_string(count); };
  if (language_ == MessageLanguage::Chinese) {
    return "共 " + n(counts.numbers) + " 个号码：显示 " + n(counts.shown) + "，仅标题 " +
           n(counts.heading) + "，拒绝 " + n(counts.refused) + "，重复 " + n(counts.repeats) +
           "，失败 " + n(counts.failed) + "，无回答 " + n(counts.gaveNothing) + "，未查询 " +
           n(counts.notLookedUp);
  }
  return n(counts.numbers) + " numbers: " + n(counts.shown) + " shown, " + n(counts.heading) +
         " heading only, " + n(counts.refused) + " refused, " + n(counts.repeats) + " repeats, " +
         n(counts.failed) + " failed, " + n(counts.gaveNothing) + " gave nothing, " +
         n(counts.notLookedUp) + " not looked up";
}

std::string LookupWords::outputFailed(const std::string& reason) const {
  return filled(pick("cannot write to standard output (%1): no further lookup",
                     "无法写入标准输出（%1）：不再查询"),
                reason);
}

std::string LookupWords::badJobs(const std::string& given) const {
  return filled(pick("--jobs takes a number from 1 to 16, not %1",
                     "--jobs 需要 1 到 16 之间的数字，而不是 %1"),
                given);
}

std::string LookupWords::checkLines(const NumberCheck& check) const {
  if (check.fault != NumberFault::None) return refusal(check.fault) + "\n";
  std::string lines = check.digits == 18
                          ? pick("form: 18 digits\n", "格式：18 位\n")
                          : pick("form: 15 digits (the old form)\n", "格式：15 位（旧号码）\n");
  const std::string character(1, check.checkCharacter);
  if (check.digits == 15) {
    lines += filled(pick("18-digit form: %1\n", "18 位号码：%1\n"), check.eighteenDigits);
  } else if (check.checkRight) {
    lines += filled(pick("check character: %1, right\n", "校验码：%1，正确\n"), character);
  } else {
    lines += filled(pick("check character: wrong, it should be %1\n", "校验码：错误，应为 %1\n"),
                    character);
  }
  lines +=
      check.birthday.empty()
          ? pick("birth date: not a real date up to today\n", "出生日期：不是今天以前的真实日期\n")
          : filled(pick("birth date: %1\n", "出生日期：%1\n"), check.birthday);
  lines += check.sex == Sex::Male ? pick("sex: male\n", "性别：男\n")
                                  : pick("sex: female\n", "性别：女\n");
  return lines;
}

}  // namespace idq
