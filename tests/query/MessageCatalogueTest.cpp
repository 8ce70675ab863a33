#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/query/MessageCatalogue.h"
#include "app/query/QueryServices.h"
#include "tests/kit/BothLanguages.h"

namespace idq {
namespace {

// Every message has its Chinese words.
TEST(MessageCatalogueTest, EveryMessageHasBothLanguages) {
  const MessageCatalogue english(MessageLanguage::English);
  const MessageCatalogue chinese(MessageLanguage::Chinese);
  for (int at = 0; at < static_cast<int>(MessageId::Count); ++at) {
    SCOPED_TRACE(at);
    const auto id = static_cast<MessageId>(at);
    kit::expectBothLanguages(english.words(id), chinese.words(id));
  }
  EXPECT_TRUE(english.words(MessageId::Count).empty());
}

TEST(MessageCatalogueTest, MarksAreFilledInOnePass) {
  const struct {
    const char* name;
    const char* text;
    std::vector<std::string> values;
    const char* expected;
  } rows[] = {
      {"empty text", "", {"a"}, ""},
      {"no mark", "no mark", {"a"}, "no mark"},
      {"whole text", "%1", {"a"}, "a"},
      {"start, middle and end", "%1 in %2 at %3", {"a", "b", "c"}, "a in b at c"},
      {"out of order", "%2%1", {"a", "b"}, "ba"},
      {"repeated", "%1=%1", {"a"}, "a=a"},
      {"a value holding marks", "%1 and %2", {"/tmp/a%2b%1c", "x%1"}, "/tmp/a%2b%1c and x%1"},
      {"a mark without its value", "%1 and %2", {"a"}, "a and "},
      {"the ninth mark", "%9", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}, "9"},
      {"a percent sign that is no mark", "100% %0 %a %", {}, "100% %0 %a %"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string_view> views(row.values.begin(), row.values.end());
    std::string filled;
    switch (views.size()) {
      case 0:
        filled = fillMarks(row.text, {});
        break;
      case 1:
        filled = fillMarks(row.text, {views[0]});
        break;
      case 2:
        filled = fillMarks(row.text, {views[0], views[1]});
        break;
      case 3:
        filled = fillMarks(row.text, {views[0], views[1], views[2]});
        break;
      default:
        filled = fillMarks(row.text, {views[0], views[1], views[2], views[3], views[4], views[5],
                                      views[6], views[7], views[8]});
        break;
    }
    EXPECT_EQ(filled, row.expected);
  }
}

// The text layer's fatal messages are said in the catalogue's language; others as they are.
TEST(MessageCatalogueTest, FatalErrorsInTheLanguage) {
  const MessageCatalogue chinese(MessageLanguage::Chinese);
  EXPECT_EQ(chinese.fatalError("out of memory"), "严重错误：内存不足");
  EXPECT_EQ(chinese.fatalError("something %1 else"), "严重错误：something %1 else");
  EXPECT_EQ(MessageCatalogue(MessageLanguage::English).fatalError("out of memory"),
            "fatal error: out of memory");
}

// Runs of ASCII letters in the text that are not among the names both languages share.
std::vector<std::string> englishWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : std::string(text) + " ") {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      word += c;
      continue;
    }
    if (!word.empty() && word != "HTTP" && word != "TLS" && word != "CA") words.push_back(word);
    word.clear();
  }
  return words;
}

// Every part of a failure's message is in the user's language: the transfer library's English
// never reaches it, and a limit is the figure the lookup ran into.
TEST(MessageCatalogueTest, AFailureIsToldWhollyInOneLanguage) {
  const struct {
    const char* name;
    FetchFailure kind;
    int status;
    long long limit;
    const char* english;
    const char* chinese;
  } rows[] = {
      {"nothing failed", FetchFailure::None, 200, 0, "", ""},
      {"the code refused", FetchFailure::HttpStatus, 401, 0,
       "lookup failed: the service refused the application code (HTTP status 401)",
       "查询失败：查询服务拒绝了应用代码（HTTP 状态 401）"},
      {"another error status", FetchFailure::HttpStatus, 500, 0,
       "lookup failed: the service answered with HTTP status 500",
       "查询失败：查询服务返回了 HTTP 状态 500"},
      {"no answer in time", FetchFailure::NoAnswer, 200, 30000,
       "lookup failed: no answer within 30 s", "查询失败：30 秒内没有收到回答"},
      {"a limit of part of a second", FetchFailure::NoAnswer, 0, 250,
       "lookup failed: no answer within 0.25 s", "查询失败：0.25 秒内没有收到回答"},
      {"no connection in time", FetchFailure::ConnectTimeout, 0, 60000,
       "lookup failed: no connection to the service within 60 s",
       "查询失败：60 秒内未能连接到查询服务"},
      {"too slow on the whole", FetchFailure::TotalTimeout, 200, 120000,
       "lookup failed: the exchange took longer than 120 s", "查询失败：通信超过了 120 秒"},
      {"cut at the limit", FetchFailure::CutAtLimit, 200, 262144,
       "lookup failed: the answer is longer than 262144 bytes", "查询失败：回答长于 262144 个字节"},
      {"no connection", FetchFailure::NoConnection, 0, 0,
       "lookup failed: the service cannot be reached", "查询失败：无法连接到查询服务"},
      {"anything else", FetchFailure::Other, 0, 0,
       "lookup failed: the exchange with the service failed", "查询失败：与查询服务的通信失败"},
  };
  const MessageCatalogue english(MessageLanguage::English);
  const MessageCatalogue chinese(MessageLanguage::Chinese);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.kind == FetchFailure::None) {
      EXPECT_EQ(english.fetchFailure(row.kind, row.status, row.limit), "");
      continue;
    }
    EXPECT_EQ(english.lookupFailed(row.kind, row.status, row.limit), row.english);
    EXPECT_EQ(chinese.lookupFailed(row.kind, row.status, row.limit), row.chinese);
  }
  // Every kind has its own words, and the Chinese ones hold no English word.
  std::vector<std::string> seen;
  for (int kind = 1; kind <= static_cast<int>(FetchFailure::Other); ++kind) {
    SCOPED_TRACE(kind);
    const auto failure = static_cast<FetchFailure>(kind);
    const std::string words = chinese.fetchFailure(failure, 500, 1000);
    EXPECT_FALSE(words.empty());
    EXPECT_EQ(englishWords(words), std::vector<std::string>()) << words;
    EXPECT_FALSE(english.fetchFailure(failure, 500, 1000).empty());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), words), 0) << words;
    seen.push_back(words);
  }
}

}  // namespace
}  // namespace idq
