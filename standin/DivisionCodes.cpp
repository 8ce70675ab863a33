#include "standin/DivisionCodes.h"

#include <algorithm>
#include <array>
#include <utility>

namespace idq {
namespace {

// Taken from the national standard GB/T 2260 (codes of the administrative divisions of the
// People's Republic of China). Every province-level division is here; cities and districts
// only as far as the tests and the demo use them. Sorted by code.
constexpr std::pair<std::string_view, std::string_view> kCodes[] = {
    {"110000", "北京市"},         {"110101", "东城区"},   {"110102", "西城区"},
    {"110105", "朝阳区"},         {"110106", "丰台区"},   {"110108", "海淀区"},
    {"120000", "天津市"},         {"120101", "和平区"},   {"120102", "河东区"},
    {"130000", "河北省"},         {"130100", "石家庄市"}, {"130102", "长安区"},
    {"140000", "山西省"},         {"140100", "太原市"},   {"150000", "内蒙古自治区"},
    {"150100", "呼和浩特市"},     {"210000", "辽宁省"},   {"210100", "沈阳市"},
    {"210102", "和平区"},         {"210200", "大连市"},   {"220000", "吉林省"},
    {"220100", "长春市"},         {"230000", "黑龙江省"}, {"230100", "哈尔滨市"},
    {"310000", "上海市"},         {"310101", "黄浦区"},   {"310104", "徐汇区"},
    {"310105", "长宁区"},         {"310115", "浦东新区"}, {"320000", "江苏省"},
    {"320100", "南京市"},         {"320102", "玄武区"},   {"320500", "苏州市"},
    {"330000", "浙江省"},         {"330100", "杭州市"},   {"330102", "上城区"},
    {"330106", "西湖区"},         {"330200", "宁波市"},   {"340000", "安徽省"},
    {"340100", "合肥市"},         {"350000", "福建省"},   {"350100", "福州市"},
    {"350102", "鼓楼区"},         {"350200", "厦门市"},   {"360000", "江西省"},
    {"360100", "南昌市"},         {"370000", "山东省"},   {"370100", "济南市"},
    {"370102", "历下区"},         {"370200", "青岛市"},   {"410000", "河南省"},
    {"410100", "郑州市"},         {"410102", "中原区"},   {"420000", "湖北省"},
    {"420100", "武汉市"},         {"420102", "江岸区"},   {"430000", "湖南省"},
    {"430100", "长沙市"},         {"430102", "芙蓉区"},   {"440000", "广东省"},
    {"440100", "广州市"},         {"440103", "荔湾区"},   {"440104", "越秀区"},
    {"440106", "天河区"},         {"440300", "深圳市"},   {"440301", "市辖区"},
    {"440303", "罗湖区"},         {"440304", "福田区"},   {"440305", "南山区"},
    {"450000", "广西壮族自治区"}, {"450100", "南宁市"},   {"460000", "海南省"},
    {"460100", "海口市"},         {"500000", "重庆市"},   {"500101", "万州区"},
    {"500103", "渝中区"},         {"510000", "四川省"},   {"510100", "成都市"},
    {"510104", "锦江区"},         {"510107", "武侯区"},   {"520000", "贵州省"},
    {"520100", "贵阳市"},         {"530000", "云南省"},   {"530100", "昆明市"},
    {"540000", "西藏自治区"},     {"540100", "拉萨市"},   {"610000", "陕西省"},
    {"610100", "西安市"},         {"610102", "新城区"},   {"620000", "甘肃省"},
    {"620100", "兰州市"},         {"630000", "青海省"},   {"630100", "西宁市"},
    {"640000", "宁夏回族自治区"}, {"640100", "银川市"},   {"650000", "新疆维吾尔自治区"},
    {"650100", "乌鲁木齐市"},     {"710000", "台湾省"},   {"810000", "香港特别行政区"},
    {"820000", "澳门特别行政区"},
};

// The four municipalities have no city level of their own: the city is the municipality.
bool isMunicipality(std::string_view province) {
  return province == "11" || province == "12" || province == "31" || province == "50";
}

bool isSixDigits(std::string_view code) {
  return code.size() == 6 &&
         std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string_view DivisionCodes::name(std::string_view code) {
  const auto* found = std::lower_bound(
      std::begin(kCodes), std::end(kCodes), code,
      [](const auto& entry, std::string_view wanted) { return entry.first < wanted; });
  return found != std::end(kCodes) && found->first == code ? found->second : std::string_view{};
}

DivisionPlace DivisionCodes::lookup(std::string_view code) {
  DivisionPlace place;
  if (!isSixDigits(code)) return place;
  const std::string province(code.substr(0, 2));
  place.province = name(province + "0000");
  if (isMunicipality(province)) {
    place.city = place.province;
  } else if (code.substr(2, 2) != "00") {
    place.city = name(std::string(code.substr(0, 4)) + "00");
  }
  if (code.substr(4, 2) != "00") place.region = name(code);
  return place;
}

}  // namespace idq
