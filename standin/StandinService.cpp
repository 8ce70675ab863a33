#include "standin/StandinService.h"

#include <algorithm>

#include "standin/DivisionCodes.h"

namespace idq {
namespace {

// How many bytes of a well-formed UTF-8 character start at the offset, or 0 when none does:
// a stray continuation byte, an overlong form, a surrogate, a point past U+10FFFF, a cut-off.
std::size_t utf8CharacterLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // The second byte's range is narrower after some leads: that rules out the overlong forms,
  // the surrogates and the points past U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t next = 1; next < length; ++next) {
    const auto byte = static_cast<unsigned char>(text[at + next]);
    if (byte < (next == 1 ? low : 0x80) || byte > (next == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

// The text as a JSON string literal in UTF-8, whatever its bytes: a byte that is not part of
// a well-formed UTF-8 character becomes U+FFFD, so the answer stays valid for any query.
std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8CharacterLength(text, at);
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
