#include "standin/StandinService.h"

#include <algorithm>

#include "standin/DivisionCodes.h"
#include "text/Utf8.h"

namespace idq {
namespace {

// The text as a JSON string literal in UTF-8, whatever its bytes: a byte that is not part of
// a well-formed UTF-8 character becomes U+FFFD, so the answer stays valid for any query.
std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8::characterLength(text, at);
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      static const char* const hex = "0123456789abcdef";
      out += "\\u00";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    } else {
      out.append(text.substr(at, length));
    }
    at += std::max<std::size_t>(length, 1);
  }
  return out + "\"";
}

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
