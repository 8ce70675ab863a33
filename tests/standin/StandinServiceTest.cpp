#include <gtest/gtest.h>

#include "standin/DivisionCodes.h"
#include "standin/StandinService.h"

namespace idq {
namespace {

constexpr const char* kCode = "7c3a9e2f51b84d06a8e5f13c92b07d4e";

TEST(StandinServiceTest, AuthorizationMustCarryTheCode) {
  const StandinService service(kCode, AnswerMode::Normal);
  struct Case {
    const char* name;
    std::string authorization;
    int status;
  };
  const std::string code = kCode;
  // The match is exact: the upper-case word, one space, then the code. Each refused case breaks
  // one part of that.
  const Case cases[] = {
      {"right code", "APPCODE " + code, 200},      {"missing", "", 401},
      {"wrong code", "APPCODE 0000", 401},         {"no space", "APPCODE" + code, 401},
      {"lower-case word", "appcode " + code, 401}, {"code alone", code, 401},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StandinAnswer answer = service.answer(c.authorization, "110101199003071234");
    EXPECT_EQ(answer.status, c.status);
    // Checks both directions: a 200 carries a result and a 401 must not leak one.
    EXPECT_EQ(answer.body.find("\"result\"") != std::string::npos, c.status == 200) << answer.body;
  }
}

TEST(StandinServiceTest, SwitchesChangeTheBody) {
  const std::string authorization = std::string("APPCODE ") + kCode;
  // The number "1" is too short to be a card number, but the switch decides the body, so no format
  // error appears.
  EXPECT_EQ(StandinService(kCode, AnswerMode::EmptyBody).answer(authorization, "1").body, "");
  const StandinAnswer notJson =
      StandinService(kCode, AnswerMode::NotJson).answer(authorization, "1");
  EXPECT_EQ(notJson.status, 200);
  EXPECT_EQ(notJson.body.front(), '<');
  // The code is checked first, whatever the switch.
  EXPECT_EQ(StandinService(kCode, AnswerMode::EmptyBody).answer("", "1").status, 401);
}

TEST(StandinServiceTest, AnswerIsDerivedFromTheNumber) {
  struct Case {
    const char* name;
    const char* number;
    const char* expected;
  };
  // The 17th digit gives the sex: 3 in 110101199003071234 is odd, so 男; 2 in 44030419881212002X is
  // even, so 女. The checksum of the first number would end it in 3, not 4, yet it gets status 01,
  // so the check digit is not verified. An unknown district leaves region empty, and area stops at
  // the city.
  const Case cases[] = {
      {"Beijing, odd digit 17", "110101199003071234",
       R"({"status":"01","msg":"查询成功","result":{"cardNo":"110101199003071234","sex":"男",)"
       R"("length":18,"birthday":"1990-03-07","province":"北京市","city":"北京市",)"
       R"("region":"东城区","area":"北京市东城区","addrCode":"110101"}})"},
      {"Shenzhen, even digit 17, X check", "44030419881212002X",
       R"({"status":"01","msg":"查询成功","result":{"cardNo":"44030419881212002X","sex":"女",)"
       R"("length":18,"birthday":"1988-12-12","province":"广东省","city":"深圳市",)"
       R"("region":"福田区","area":"广东省深圳市福田区","addrCode":"440304"}})"},
      {"unknown district", "440399200001011111",
       R"({"status":"01","msg":"查询成功","result":{"cardNo":"440399200001011111","sex":"男",)"
       R"("length":18,"birthday":"2000-01-01","province":"广东省","city":"深圳市",)"
       R"("region":"","area":"广东省深圳市","addrCode":"440399"}})"},
      {"too short", "1101011990",
       R"({"status":"202","msg":"身份证号码格式错误","idCard":"1101011990"})"},
      {"quote escaped", "11\"", R"({"status":"202","msg":"身份证号码格式错误","idCard":"11\""})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StandinService::answerJson(c.number), c.expected);
  }
}

TEST(DivisionCodesTest, EveryProvinceLevelDivisionIsKnown) {
  const char* const provinces[] = {"11", "12", "13", "14", "15", "21", "22", "23", "31",
                                   "32", "33", "34", "35", "36", "37", "41", "42", "43",
                                   "44", "45", "46", "50", "51", "52", "53", "54", "61",
                                   "62", "63", "64", "65", "71", "81", "82"};
  for (const char* province : provinces) {
    SCOPED_TRACE(province);
    EXPECT_FALSE(DivisionCodes::name(std::string(province) + "0000").empty());
  }
  // The first two digits are enough for the province: 12 gives 天津市.
  EXPECT_EQ(DivisionCodes::lookup("123456").province, "天津市");
  EXPECT_TRUE(DivisionCodes::lookup("990000").province.empty());
  // Five digits find nothing, although the prefix 11 is known.
  EXPECT_TRUE(DivisionCodes::lookup("11010").province.empty());
}

}  // namespace
}  // namespace idq
