#pragma once

#include <string>

namespace idq::kit {

// What the label, the notice and idcard-lookup show, named once for every test: in GBK as the
// program holds it (hex escapes, so the bytes are exact) and in UTF-8 as it paints and prints it.

// The heading the label shows for an answer it does not show: two empty lines, then
// 身份证信息查询.
inline const std::string kHeadingGbk =
    "\r\n\r\n\xC9\xED\xB7\xDD\xD6\xA4\xD0\xC5\xCF\xA2\xB2\xE9\xD1\xAF";
inline const std::string kHeadingUtf8 = "\r\n\r\n身份证信息查询";
// The heading as idcard-lookup prints it: the one line.
inline const std::string kHeadingLineUtf8 = kHeadingUtf8.substr(4) + "\n";

// The nine fields of an answer's four lines, as labels or as values.
struct ResultFields {
  std::string cardNumber;
  std::string sex;
  std::string age;
  std::string birthday;
  std::string province;
  std::string city;
  std::string region;
  std::string area;
  std::string postcode;
};

// The labels, each with the space before it where one stands.
inline const ResultFields kLabelsGbk = {
    "\xC9\xED\xB7\xDD\xD6\xA4\xBA\xC5\xC2\xEB\xA3\xBA",  // 身份证号码：
    " \xD0\xD4\xB1\xF0\xA3\xBA",                         // 性别：
    "\xC4\xEA\xC1\xE4\xA3\xBA",                          // 年龄：
    " \xC9\xFA\xC8\xD5\xA3\xBA",                         // 生日：
    "\xCA\xA1\xB7\xDD\xA3\xBA",                          // 省份：
    " \xB3\xC7\xCA\xD0\xA3\xBA",                         // 城市：
    " \xC7\xF8\xD3\xF2\xA3\xBA",                         // 区域：
    "\xB5\xD8\xB7\xBD\xA3\xBA",                          // 地方：
    " \xD3\xCA\xB1\xE0\xA3\xBA",                         // 邮编：
};
inline const ResultFields kLabelsUtf8 = {
    "身份证号码：", " 性别：", "年龄：", " 生日：", "省份：",
    " 城市：",      " 区域：", "地方：", " 邮编：",
};

// The four lines of an answer, each ending in `lineBreak`; values in the labels' encoding.
inline std::string resultLines(const ResultFields& labels, const ResultFields& values,
                               const std::string& lineBreak = "\r\n") {
  return labels.cardNumber + values.cardNumber + labels.sex + values.sex + lineBreak + labels.age +
         values.age + labels.birthday + values.birthday + lineBreak + labels.province +
         values.province + labels.city + values.city + labels.region + values.region + lineBreak +
         labels.area + values.area + labels.postcode + values.postcode + lineBreak;
}

// What the label shows for an answer: two empty lines, then the four lines.
inline std::string shownGbk(const ResultFields& values) {
  return "\r\n\r\n" + resultLines(kLabelsGbk, values);
}
inline std::string shownUtf8(const ResultFields& values) {
  return "\r\n\r\n" + resultLines(kLabelsUtf8, values);
}

// The stand-in's answers (UTF-8) for a number of Beijing's Dongcheng and of Shenzhen's Futian.
inline ResultFields beijingAnswer(const std::string& number) {
  return {number, "男", "18", "1990-03-07", "北京市", "北京市", "东城区", "北京市东城区", "110101"};
}
inline ResultFields shenzhenAnswer(const std::string& number) {
  return {number,  "女", "18", "1988-12-12", "广东省", "深圳市", "福田区", "广东省深圳市福田区",
          "440304"};
}

// The notice's text for an empty answer (UTF-8).
inline const std::string kNoticeUtf8 =
    "  如果网络使用正常，查不到结果时弹出此框充值查数据，或者放弃。充值后重新打开程序。\n"
    "未连网程序不能用，请检查网络";

}  // namespace idq::kit
