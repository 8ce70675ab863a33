/*
 * Turns message ids, lookup failures and fatal errors into the words the user reads, in English or
 * Chinese. One constant table holds both wordings of each message in the order of the ids, which
 * the build checks, so finding a message is a plain index. words() picks the wording, text() fills
 * its marks through fillMarks(), and fetchFailure(), lookupFailed() and fatalError() choose a
 * message and its values on top of text(). The one piece of state used here is the catalogue's
 * language, which these methods only read, so they may be called in any order.
 */
#include "app/query/MessageCatalogue.h"

#include <cstddef>
#include <iterator>
#include <utility>

#include "app/query/QueryServices.h"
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
     "       idcard-query --list [FILE] | FILE\n"
     "Looks up resident identity card numbers in a desktop window, on the lookup service named\n"
     "in the settings file $XDG_CONFIG_HOME/idcard-query/settings.ini.\n"
     "  --settings  change the application code and the service address in their dialog\n"
     "  --list      look up a table's numbers (.xlsx, .xls, CSV) in the list window\n"
     "  --help      show this help and exit\n"
     "  --version   show the version and exit\n"
     "See idcard-query(1).\n",
     "用法：idcard-query [--settings]\n"
     "      idcard-query --list [文件] | 文件\n"
     "在桌面窗口中查询居民身份证号码，使用设置文件\n"
     "$XDG_CONFIG_HOME/idcard-query/settings.ini 所指定的查询服务。\n"
     "  --settings  在设置对话框中修改应用代码和服务地址\n"
     "  --list      在批量查询窗口中查询表格（.xlsx、.xls、CSV）中的号码\n"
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
     "the last character is not the check character of this number (a typing error?)",
     "最后一位不是此号码的校验码（输入错误？）"},
    {MessageId::AnySendsIt, "; --any sends it all the same", "；用 --any 仍可发送"},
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
     "not the form of a card number (17 digits and a digit or X, or 15 digits)",
     "不是身份证号码的格式（17 位数字加一位数字或 X，或 15 位数字）"},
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

    {MessageId::ListTitle, "Look up a list", "批量查询"},
    {MessageId::ListOpen, "&Open…", "打开(&O)…"},
    {MessageId::ListPaste, "&Paste", "粘贴(&P)"},
    {MessageId::ListStart, "&Start lookup", "开始查询(&S)"},
    {MessageId::ListStop, "S&top", "停止(&T)"},
    {MessageId::ListSave, "Sa&ve…", "保存(&V)…"},
    {MessageId::ListCopy, "&Copy", "复制(&C)"},
    {MessageId::ListColumn, "Number co&lumn:", "号码列(&L)："},
    {MessageId::ListSheet, "S&heet:", "工作表(&H)："},
    {MessageId::ListColumnChoice, "%1 (%2)", "%1（%2）"},
    {MessageId::ListNothingOpen,
     "Open a table (.xlsx, .xls, .csv or text), drop one here, or paste cells.",
     "打开表格（.xlsx、.xls、.csv 或文本），把文件拖到这里，或粘贴单元格。"},
    {MessageId::ListChooseColumn, "Choose the column of the card numbers.",
     "请选择身份证号码所在的列。"},
    {MessageId::ListCost, "%1 rows, %2 distinct numbers to look up (paid)",
     "%1 行，%2 个不同号码将查询（付费）"},
    {MessageId::ListCostRefused, ", %1 not looked up: %2", "，%1 个不查询：%2"},
    {MessageId::ListCostRepeats, ", %1 repeated (not paid again)", "，%1 行重复（不再付费）"},
    {MessageId::ListCostJournal, ", %1 answered before (not paid again)",
     "，%1 个已有答案（不再付费）"},
    {MessageId::ListReasonWrong, "wrong number", "号码有误"},
    {MessageId::ListReasonNoNumber, "no number", "无号码"},
    {MessageId::ListReasonInexact, "number cut by the spreadsheet", "号码被表格截断"},
    {MessageId::ListReasonCount, "%1 %2", "%1 %2 行"},
    {MessageId::ListSeparator, ", ", "，"},
    {MessageId::ListProgress, "%1 of %2 rows done, %3 answers paid for",
     "已完成 %1/%2 行，已付费 %3 个回答"},
    {MessageId::ListTimeLeft, ", about %1 left", "，约剩 %1"},
    {MessageId::ListMinutes, "%1 min %2 s", "%1 分 %2 秒"},
    {MessageId::ListSeconds, "%1 s", "%1 秒"},
    {MessageId::ListFinished, "Done: %1 rows, %2 answers paid for.",
     "完成：%1 行，已付费 %2 个回答。"},
    {MessageId::ListStopped,
     "Stopped: %1 rows not looked up yet; start again to go on without paying twice.",
     "已停止：还有 %1 行未查询；再次开始即可继续，不会重复付费。"},
    {MessageId::ListStoppedRefused,
     "Stopped: the service refused the application code (HTTP status %1).",
     "已停止：查询服务拒绝了应用代码（HTTP 状态 %1）。"},
    {MessageId::ListStoppedSilent,
     "Stopped: %1 lookups in a row got no answer; see the note column.",
     "已停止：连续 %1 次查询没有回答；原因见备注列。"},
    {MessageId::ListStoppedNothing, "Stopped: the service gave nothing.",
     "已停止：查询服务无回答。"},
    {MessageId::ListJournalOffer,
     "%1 numbers of this table were looked up and paid for before. Go on from those answers "
     "without paying for them again?",
     "此表格中有 %1 个号码以前已查询并付费。是否沿用这些答案，不再付费？"},
    {MessageId::ListGoOn, "&Go on, pay nothing twice", "沿用答案(&G)"},
    {MessageId::ListLookUpAgain, "&Look them up again", "重新查询(&L)"},
    {MessageId::ListStopAsk,
     "Lookups are under way. Stop them and close the window? Those under way finish and are kept.",
     "查询正在进行。停止并关闭窗口吗？进行中的查询会完成并保留。"},
    {MessageId::ListStopAndClose, "&Stop and close", "停止并关闭(&S)"},
    {MessageId::ListKeepRunning, "&Keep running", "继续查询(&K)"},
    {MessageId::ListSaveAsk, "Answers were paid for that are not saved yet. Save them?",
     "有已付费的回答尚未保存。是否保存？"},
    {MessageId::ListCloseUnsaved, "Close &without saving", "不保存，关闭(&W)"},
    {MessageId::ListSaveFailed, "Could not save %1.", "无法保存 %1。"},
    {MessageId::ListSaved, "Saved to %1.", "已保存到 %1。"},
    {MessageId::ListOpenFilter, "Tables (*.xlsx *.xls *.csv *.txt);;All files (*)",
     "表格 (*.xlsx *.xls *.csv *.txt);;所有文件 (*)"},
    {MessageId::ListSaveFilter, "Excel workbook (*.xlsx);;CSV (*.csv)",
     "Excel 工作簿 (*.xlsx);;CSV (*.csv)"},
    {MessageId::ListPasteEmpty, "The clipboard holds no cells.", "剪贴板中没有单元格。"},
    {MessageId::ListPasted, "pasted cells", "粘贴的单元格"},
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
};

// A message added to MessageId without its row, a row out of place, or a language left empty
// stops the build.
constexpr bool everyMessageInPlace() {
  // Count serves as the number of messages, so it has to stay the last enumerator, with the values
  // before it running from 0 without gaps. An id declared after Count would slip past these
  // checks, and words() would give nothing for it.
  if (std::size(kMessages) != static_cast<std::size_t>(MessageId::Count)) return false;
  for (std::size_t at = 0; at < std::size(kMessages); ++at) {
    // The key is compared with the row's index because words() does not look at the key: it takes
    // row n for id n. Were rows 3 and 4 swapped, each of the two ids would show the other's words;
    // here row 3 fails first.
    if (static_cast<std::size_t>(kMessages[at].key) != at) return false;
    // An empty wording would look just like the empty answer words() gives for an id outside the
    // table. The check goes no further than that: whether both languages carry the same marks is
    // for whoever edits a row to see to, since fillMarks() accepts missing and extra values
    // silently.
    if (kMessages[at].english.empty() || kMessages[at].chinese.empty()) return false;
  }
  return true;
}
// The compiler runs the check, so it costs the running program nothing. A new message needs its
// enumerator before Count, its row at the same place in kMessages and both wordings, all in one
// change.
static_assert(everyMessageInPlace(), "kMessages needs one row per MessageId, in order");

// Milliseconds as seconds, with no more decimals than they need: "30", "0.25".
std::string secondsText(long long milliseconds) {
  // The division cuts toward zero: 30000 gives "30", 1500 gives "1" and 250 gives "0". What is cut
  // off comes back below as decimals.
  std::string text = std::to_string(milliseconds / 1000);
  const long long rest = milliseconds % 1000;
  // With a rest of 0 the decimals would be "000", and the loop that strips zeros would empty the
  // string and then call back() on it. A negative value also ends here, because its rest is
  // negative and would not make three digits; -1500 gives "-1".
  if (milliseconds < 0 || rest == 0) return text;
  // Adding 1000 and dropping the leading 1 keeps the zeros in front: a rest of 5 becomes "1005"
  // and then "005", where the bare "5" would read as half a second. For 250 the decimals are
  // "250", the loop leaves "25", and the result is "0.25". The loop stops in time because a rest
  // other than 0 has a digit other than 0.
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

// Copies the text once from left to right and puts the n-th value where %n stands, n from 1 to 9.
// A value is not read again once it is in the result, so a "%2" inside a file name or an error
// text stays as it is. Marks may come in any order, which lets each language order its sentence
// its own way: JournalUsed has %1 first in English and %2 first in Chinese. The values are views,
// so their strings must live until the call returns.
std::string fillMarks(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string result;
  // Room for the wording alone; long values make the string grow, which changes the speed and not
  // the result.
  result.reserve(text.size());
  // The words between marks are copied whole: lists of millions fill them for every number.
  for (std::size_t at = 0; at < text.size();) {
    // Everything before `at` has been dealt with. Each turn either leaves the loop or moves `at`
    // beyond the mark found here, so the loop comes to an end.
    const std::size_t mark = text.find('%', at);
    if (mark == std::string_view::npos) {
      // No '%' is left, so the rest is copied in one piece. A text without marks takes this path
      // on its first turn; an empty text does not enter the loop and gives an empty result.
      result.append(text.substr(at));
      break;
    }
    result.append(text.substr(at, mark - at));
    // A '%' may be the last byte, and a view need not have a NUL after it. The '\0' used then is
    // no digit, so the sign is kept as an ordinary character and nothing is read past the end.
    const char next = mark + 1 < text.size() ? text[mark + 1] : '\0';
    // Only the sign itself is passed over, and what follows is read afresh: "50% of" stays as it
    // is, while "%%1" gives a '%' and then the first value. Doubling the sign is therefore no way
    // to write a literal "%1" in a wording.
    if (next < '1' || next > '9') {
      result += '%';
      at = mark + 1;
      continue;
    }
    // A mark is one digit long, so "%12" means the first value followed by a "2", and a wording
    // can use nine values at most. '1' becomes index 0.
    const auto index = static_cast<std::size_t>(next - '1');
    // A mark without a value is dropped: "row %1" with no values gives "row ". Values that no mark
    // names are ignored too, and fetchFailure() relies on that when it passes a limit to wordings
    // that have no place for one.
    if (index < values.size()) result += values.begin()[index];
    at = mark + 2;
  }
  return result;
}

// Gives the wording as it stands in the table, marks included. A message with marks has to go
// through text(), or the user would see the "%1".
std::string_view MessageCatalogue::words(MessageId id) const {
  const auto at = static_cast<std::size_t>(id);
  // An id outside the table, Count itself among them, gives empty words instead of a read past the
  // end. For the others the index finds the right row because everyMessageInPlace() holds.
  return at < std::size(kMessages) ? kMessages[at].in(language_) : std::string_view();
}

std::string MessageCatalogue::text(MessageId id,
                                   std::initializer_list<std::string_view> values) const {
  return fillMarks(words(id), values);
}

// Says why an exchange failed. An HttpStatus failure is worded by its status and leaves the limit
// unused; the other kinds are worded through kFailureWords and leave the status unused. What the
// limit counts depends on the kind: milliseconds for the three timeouts, bytes for CutAtLimit. The
// remaining wordings have no mark, so the limit does not show in them. None gives an empty string.
std::string MessageCatalogue::fetchFailure(FetchFailure kind, int status, long long limit) const {
  if (kind == FetchFailure::None) return {};
  if (kind == FetchFailure::HttpStatus) {
    // A refused application code gets its own words, because trying again with the same code
    // cannot help, while another status is just named. 401 gives "the service refused the
    // application code (HTTP status 401)", and 500 gives "the service answered with HTTP status
    // 500". Both wordings take the status as %1, so one list of values fits either.
    return text(
        IsCodeRefusalStatus(status) ? MessageId::FailedCodeRefused : MessageId::FailedHttpStatus,
        {std::to_string(status)});
  }
  // Stays in place when no row matches, so a kind added to FetchFailure without a row in
  // kFailureWords still gets the general words. No check stops the build for such a gap, unlike
  // one in kMessages.
  MessageId id = MessageId::FailedOther;
  for (const auto& [failure, words] : kFailureWords) {
    // The loop needs no break, since each kind stands in one row. Were a kind listed twice, the
    // later row would win.
    if (failure == kind) id = words;
  }
  // The wordings of these three kinds give their limit in seconds, but the limit comes in
  // milliseconds. A new timeout kind has to be named here as well as in kFailureWords, or 30000
  // would be shown as "30000 s".
  const bool timeOut = kind == FetchFailure::ConnectTimeout || kind == FetchFailure::NoAnswer ||
                       kind == FetchFailure::TotalTimeout;
  // ConnectTimeout with 30000 gives "no connection to the service within 30 s", and NoAnswer with
  // 2500 gives "no answer within 2.5 s". CutAtLimit with 4096 gives "the answer is longer than
  // 4096 bytes". The string made here is a temporary that lives until text() has returned, which
  // is as long as the view of it is needed.
  return text(id, {timeOut ? secondsText(limit) : std::to_string(limit)});
}

// Sets the reason from fetchFailure() into the general line, both in the same language: Tls gives
// "lookup failed: the secure connection (TLS) to the service failed". With None the line would end
// after its colon, so this is for a failure that did happen.
std::string MessageCatalogue::lookupFailed(FetchFailure kind, int status, long long limit) const {
  return text(MessageId::LookupFailed, {fetchFailure(kind, status, limit)});
}

// Translates the two fatal errors that the text layer words itself and passes other text on
// unchanged, so an error the table does not know is still reported in its own words.
std::string MessageCatalogue::fatalError(const char* what) const {
  // A std::string must not be made from a null pointer, so null becomes the empty string. That
  // matches neither message below, as no wording in the table is empty, and the line ends after
  // its colon.
  std::string said = what == nullptr ? "" : what;
  // To have another of the text layer's errors translated, give it a row whose English is that
  // layer's own constant, and add its id to this list.
  for (const MessageId known : {MessageId::OutOfMemory, MessageId::IndexOutOfRange}) {
    // The text arrives in English whatever the user's language, so it is compared with an English
    // catalogue; in a Chinese one, this object's own words() would match nothing. The whole text
    // has to be equal: an error that merely contains these words is passed on as it came.
    if (said == MessageCatalogue(MessageLanguage::English).words(known)) {
      said = words(known);
      // From here `said` may be Chinese, and comparing it with further English wordings would have
      // no meaning.
      break;
    }
  }
  // Running out of memory gives "fatal error: " and the text layer's words in English, and
  // "严重错误：内存不足" in Chinese. A '%' in an unknown error's text is kept, because fillMarks() does not
  // read values for marks.
  return text(MessageId::FatalError, {said});
}

}  // namespace idq
