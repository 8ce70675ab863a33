#include "standin/StandinService.h"

#include <algorithm>

#include "standin/DivisionCodes.h"
#include "text/JsonString.h"

namespace idq {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isWellFormed(std::string_view number) {
  if (number.size() != 18) return false;
  if (!std::all_of(number.begin(), number.end() - 1, isDigit)) return false;
  const char check = number.back();
  return isDigit(check) || check == 'X' || check == 'x';
}

}  // namespace

std::string StandinService::answerJson(std::string_view cardNumber) {
  if (!isWellFormed(cardNumber)) {
    return "{\"status\":\"202\",\"msg\":\"身份证号码格式错误\",\"idCard\":" +
           jsonString(cardNumber) + "}";
  }
  const std::string_view code = cardNumber.substr(0, 6);
  const DivisionPlace place = DivisionCodes::lookup(code);
  std::string area = place.province;
  if (place.city != place.province) area += place.city;
  area += place.region;
  const std::string_view date = cardNumber.substr(6, 8);
  const std::string birthday = std::string(date.substr(0, 4)) + "-" +
                               std::string(date.substr(4, 2)) + "-" +
                               std::string(date.substr(6, 2));
  const bool odd = (cardNumber[16] - '0') % 2 == 1;
  return std::string("{\"status\":\"01\",\"msg\":\"查询成功\",\"result\":{") +
         "\"cardNo\":" + jsonString(cardNumber) +              //
         ",\"sex\":" + jsonString(odd ? "男" : "女") +         //
         ",\"length\":" + std::to_string(cardNumber.size()) +  //
         ",\"birthday\":" + jsonString(birthday) +             //
         ",\"province\":" + jsonString(place.province) +       //
         ",\"city\":" + jsonString(place.city) +               //
         ",\"region\":" + jsonString(place.region) +           //
         ",\"area\":" + jsonString(area) +                     //
         ",\"addrCode\":" + jsonString(code) + "}}";
}

StandinAnswer StandinService::answer(std::string_view authorization,
                                     std::string_view cardNumber) const {
  if (appCode_.empty() || authorization != "APPCODE " + appCode_) {
    return {401, "application/json; charset=utf-8",
            "{\"status\":\"401\",\"msg\":\"Unauthorized: wrong or missing APPCODE\"}"};
  }
  switch (mode_) {
    case AnswerMode::EmptyBody:
      return {200, "application/json; charset=utf-8", ""};
    case AnswerMode::NotJson:
      return {200, "text/html; charset=utf-8",
              "<html><body>Service temporarily unavailable</body></html>"};
    case AnswerMode::Normal:
      break;
  }
  return {200, "application/json; charset=utf-8", answerJson(cardNumber)};
}

}  // namespace idq
