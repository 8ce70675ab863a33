#include "app/query/MessageCatalogue.h"

#include <cstddef>
#include <iterator>

#include "text/Fatal.h"

namespace idq {
namespace {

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
    {MessageId::DialogKeepCode, "Leave empty to keep the saved code", "留空则保留已保存的代码"},
    {MessageId::FieldAppCode, "Application &code:", "应用代码(&C)："},
    {MessageId::FieldBaseAddress, "Service &address:", "服务地址(&A)："},
    {MessageId::DialogShowCode, "&Show the code", "显示代码(&S)"},
    {MessageId::DialogSave, "Sa&ve", "保存(&V)"},
    {MessageId::DialogCancel, "Cancel", "取消"},
    // A field's name and what is wrong with its value.
    {MessageId::EntryProblem, "%1 %2", "%1%2"},

    {MessageId::LookupFailed, "lookup failed: %1", "查询失败：%1"},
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
    {MessageId::RowPosition, "row %1", "第 %1 行"},
    {MessageId::HeadingRow, " (row %1)", "（第 %1 行）"},
    {MessageId::SameNumberAsRow, "same number as row %1", "与第 %1 行号码相同"},
    {MessageId::CleanedBlanks, "blanks around it removed", "已去掉前后空白"},
    {MessageId::CleanedFullWidth, "full-width characters made ASCII", "已将全角字符改为半角"},
    {MessageId::CleanedLowerX, "a lower-case x made X", "已将小写 x 改为 X"},
    {MessageId::CleanedNumberCell, "read from a number cell", "读自数字单元格"},
    {MessageId::RefusalCheckCharacter,
     "the last character is not the check character of this number (a typing error?); --any "
     "sends it all the same",
     "最后一位不是此号码的校验码（输入错误？）；用 --any 仍可发送"},
    {MessageId::RefusalBirthDate, "the birth date in the number is no real date",
     "号码中的出生日期不是真实的日期"},
    {MessageId::RefusalDigitGroups,
     "the number's digit groups are out of range: the answer would show only the heading",
     "号码的数字分组超出范围：回答只会显示标题"},
    {MessageId::RefusalNoNumber, "the cell holds no number", "单元格中没有号码"},
    {MessageId::RefusalInexactNumber,
     "the spreadsheet stored this number as a number, which cannot hold 18 digits: its last "
     "digits are lost; format the column as text and enter the numbers again",
     "电子表格把此号码存为数字，数字存不下 18 "
     "位：最后几位已丢失；请把该列设为文本格式后重新输入号码"},
    {MessageId::ColumnChosen, "reading the numbers from column %1 (%2)",
     "从第 %1 列（%2）读取号码"},
    {MessageId::NoSuchColumn, "--column %1 names no column of the table; its first row: %2",
     "--column %1 不是表格中的列；表格第一行：%2"},
    {MessageId::NoNumberColumn,
     "no column holds mostly card numbers; name it with --column; the first row: %1",
     "没有哪一列主要是身份证号码；请用 --column 指定；表格第一行：%1"},
    {MessageId::TwoNumberColumns,
     "more than one column holds mostly card numbers; name one with --column; the first row: %1",
     "不止一列主要是身份证号码；请用 --column 指定一列；表格第一行：%1"},
    {MessageId::TableUnreadable, "cannot read the table %1", "无法读取表格 %1"},
    {MessageId::TableNotATable, "%1 is no table: neither CSV or text nor an .xlsx or .xls workbook",
     "%1 不是表格：既不是 CSV 或文本，也不是 .xlsx 或 .xls 工作簿"},
    {MessageId::TableTooLarge, "the table %1 is too large", "表格 %1 太大"},
    {MessageId::TableOutputNeedsTable, "-o writes a table back: give it with -i",
     "-o 把表格写回：请用 -i 给出表格"},
    {MessageId::TableNoSuchSheet, "the workbook %1 has no sheet %2; its sheets: %3",
     "工作簿 %1 中没有工作表 %2；其中的工作表：%3"},
    {MessageId::OutputNotWritten, "cannot write %1", "无法写入 %1"},
    {MessageId::ServiceSilent,
     "stopped: the service did not answer %1 lookups in a row: %2 more not looked up",
     "已停止：查询服务连续 %1 次没有回答：还有 %2 个号码没有查询"},
    {MessageId::ColumnResult, "result", "结果"},
    {MessageId::ColumnCardNumber, "card number", "身份证号码"},
    {MessageId::ColumnSex, "sex", "性别"},
    {MessageId::ColumnAge, "age", "年龄"},
    {MessageId::ColumnBirthday, "birthday", "生日"},
    {MessageId::ColumnProvince, "province", "省份"},
    {MessageId::ColumnCity, "city", "城市"},
    {MessageId::ColumnRegion, "region", "区域"},
    {MessageId::ColumnPlace, "place", "地方"},
    {MessageId::ColumnPostcode, "postcode", "邮编"},
    {MessageId::ColumnNote, "note", "备注"},
    {MessageId::ResultShown, "shown", "已显示"},
    {MessageId::ResultHeading, "heading only", "仅标题"},
    {MessageId::ResultNotLookedUp, "not looked up", "未查询"},
    {MessageId::ResultFailed, "failed", "查询失败"},
    {MessageId::ResultNothing, "nothing from the service", "查询服务无回答"},
    {MessageId::ResultNotYet, "not looked up yet", "尚未查询"},
    {MessageId::JournalUsed, "%1 answers taken from the journal %2, not paid for again",
     "从记录 %2 中取得 %1 个回答，不再付费查询"},
    {MessageId::JournalNotWritten,
     "cannot write the journal %1: these answers are not kept for a later run",
     "无法写入记录 %1：这些回答不会保留给下次使用"},
    {MessageId::JournalUnusable,
     "no journal can be kept (%1): an interrupted run will pay again for what it had",
     "无法保存记录（%1）：中断后再次运行会为已查询的号码再次付费"},
    {MessageId::JournalInUse,
     "another run of this table is under way (journal %1): wait for it to end",
     "此表格的另一次运行正在进行（记录 %1）：请等它结束"},
    {MessageId::NoConfigHome,
     "neither XDG_CONFIG_HOME nor HOME is set, so there is no settings file to read",
     "XDG_CONFIG_HOME 和 HOME 都没有设置，因此找不到设置文件"},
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
     "every lookup; mend it with idcard-query --settings: %2 more not looked up",
     "已停止：查询服务拒绝了应用代码（HTTP 状态 %1），其余查询也会被拒绝；请用 idcard-query "
     "--settings "
     "修改：还有 %2 "
     "个号码没有查询"},
    {MessageId::Interrupted, "interrupted: no further lookup; waiting for the %1 under way",
     "已中断：不再开始新的查询；正在等待进行中的 %1 个查询"},
    // Numbers, shown, heading only, refused, repeats, failed, gave nothing, not looked up.
    {MessageId::Summary,
     "%1 numbers: %2 shown, %3 heading only, %4 refused, %5 repeats, %6 failed, %7 gave "
     "nothing, %8 not looked up",
     "共 %1 个号码：显示 %2，仅标题 %3，拒绝 %4，重复 %5，失败 %6，无回答 %7，未查询 %8"},
    // Distinct numbers, sent, answered (paid), answered but neither printed nor kept.
    {MessageId::SummaryPaid, "; %1 distinct, %2 sent, %3 answered, %4 lost",
     "；不同号码 %1，已发送 %2，已回答 %3，丢失 %4"},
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
    // Numbers, valid, not valid, distinct, distinct ones a lookup would send and pay for.
    {MessageId::CheckSummary,
     "%1 numbers: %2 valid, %3 not valid; %4 distinct, %5 of them would be looked up (and paid "
     "for)",
     "共 %1 个号码：有效 %2，无效 %3；不同号码 %4，其中会查询（并付费）的 %5"},
    {MessageId::ColumnValid, "valid", "有效"},
    {MessageId::ColumnCheckRight, "check character right", "校验码正确"},
    {MessageId::ColumnEighteenDigits, "18-digit form", "18 位号码"},
    {MessageId::CellYes, "yes", "是"},
    {MessageId::CellNo, "no", "否"},
    // As the service writes the sex in Chinese.
    {MessageId::CellMale, "male", "男"},
    {MessageId::CellFemale, "female", "女"},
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

}  // namespace

std::string fillMarks(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string result;
  result.reserve(text.size());
  // The words between marks are copied whole: lists of millions fill them for every number.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t mark = text.find('%', at);
    if (mark == std::string_view::npos) {
      result.append(text.substr(at));
      break;
    }
    result.append(text.substr(at, mark - at));
    const char next = mark + 1 < text.size() ? text[mark + 1] : '\0';
    if (next < '1' || next > '9') {
      result += '%';
      at = mark + 1;
      continue;
    }
    const auto index = static_cast<std::size_t>(next - '1');
    if (index < values.size()) result += values.begin()[index];
    at = mark + 2;
  }
  return result;
}

std::string_view MessageCatalogue::words(MessageId id) const {
  const auto at = static_cast<std::size_t>(id);
  return at < std::size(kMessages) ? kMessages[at].in(language_) : std::string_view();
}

std::string MessageCatalogue::text(MessageId id,
                                   std::initializer_list<std::string_view> values) const {
  return fillMarks(words(id), values);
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
