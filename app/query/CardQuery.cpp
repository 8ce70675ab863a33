#include "app/query/CardQuery.h"

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/query/CardNumber.h"
#include "text/Ascii.h"
#include "text/TextOps.h"

namespace idq {
namespace {

// "\r\n\r\n身份证信息查询"
const Text kHeading = "\r\n\r\n\xC9\xED\xB7\xDD\xD6\xA4\xD0\xC5\xCF\xA2\xB2\xE9\xD1\xAF";

struct Field {
  const char* path;
  const char* label;
};

// The nine fields in reading order, each with the label that stands before its value.
constexpr Field kFields[] = {
    {"result.cardNo", "\xC9\xED\xB7\xDD\xD6\xA4\xBA\xC5\xC2\xEB\xA3\xBA"},  // 身份证号码：
    {"result.sex", " \xD0\xD4\xB1\xF0\xA3\xBA"},                            //  性别：
    {"result.length", "\xC4\xEA\xC1\xE4\xA3\xBA"},                          // 年龄：
    {"result.birthday", " \xC9\xFA\xC8\xD5\xA3\xBA"},                       //  生日：
    {"result.province", "\xCA\xA1\xB7\xDD\xA3\xBA"},                        // 省份：
    {"result.city", " \xB3\xC7\xCA\xD0\xA3\xBA"},                           //  城市：
    {"result.region", " \xC7\xF8\xD3\xF2\xA3\xBA"},                         //  区域：
    {"result.area", "\xB5\xD8\xB7\xBD\xA3\xBA"},                            // 地方：
    {"result.addrCode", " \xD3\xCA\xB1\xE0\xA3\xBA"},                       //  邮编：
};

constexpr std::size_t kFieldCount = std::size(kFields);
static_assert(kFieldCount == kCardQueryFieldCount);

// How many fields end each of the four lines.
constexpr int kLineEnds[] = {2, 4, 7, 9};

// The typed number goes into the query as a value, so nothing in it may add parameters, cut
// the query or break the request line.
Text percentEncodeQueryValue(const Text& value) {
  return Text(ascii::percentEncode(value.view(), [](unsigned char byte) {
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            ascii::isDigit(static_cast<char>(byte)) || byte == '-' || byte == '.' ||
                            byte == '_' || byte == '~';
    return !unreserved;
  }));
}

Text answerLines(AnswerDocument& document) {
  std::vector<Text> values;
  values.reserve(kFieldCount);
  for (const Field& field : kFields) values.push_back(document.GetText(field.path));
  return CardQueryAnswerText(values);
}

}  // namespace

Text CardQueryHeading() { return kHeading; }

Text CardQueryFieldPath(std::size_t field) {
  return field < kFieldCount ? Text(kFields[field].path) : Text();
}

Text CardQueryAnswerText(const std::vector<Text>& values) {
  Text result = "\r\n\r\n";
  std::size_t field = 0;
  for (const int lineEnd : kLineEnds) {
    Text line;
    for (; field < static_cast<std::size_t>(lineEnd); ++field) {
      line = concat(line, kFields[field].label, field < values.size() ? values[field] : Text());
    }
    result = concat(result, line, "\r\n");
  }
  return result;
}

Text CardQueryLabelTexts() {
  Text texts = kHeading;
  for (const Field& field : kFields) texts = concat(texts, "\r\n", field.label);
  return concat(texts, "\r\n0123456789-X");
}

Text CardRequestAddress(const AppState& state, const Text& cardNumber) {
  return concat(state.baseAddress, state.lookupPath, state.queryPrefix,
                percentEncodeQueryValue(cardNumber));
}

Text CardRequestHeader(const AppState& state) {
  return concat("Authorization:APPCODE ", state.appCode);
}

bool CardQuerySends(const Text& cardNumber) { return digitGroupsPass(cardNumber); }

QueryOutcome CardQuery(AppState& state, CardQueryServices& services) {
  // The document comes first and, declared first, is destroyed last on every path.
  const std::unique_ptr<AnswerDocument> document = services.documents.construct();

  state.cardNumber = services.view.cardNumberText();
  QueryOutcome outcome;
  // Whatever the service answered, such a number would show the heading: nothing is paid for.
  if (!CardQuerySends(state.cardNumber)) {
    services.view.showResult(kHeading);
    return outcome;
  }
  state.requestAddress = CardRequestAddress(state, state.cardNumber);
  FetchResult fetched = services.fetch.fetch(state.requestAddress, CardRequestHeader(state));
  state.answerBody = std::move(fetched.body);
  const bool refused = IsErrorStatus(fetched.status);
  // A failed exchange is never shown as a result: a refusal's body or an answer cut short.
  const bool failed = !fetched.failure.isEmpty();

  outcome.status = fetched.status;
  const Text answer = services.decoding.decode(toText(state.answerBody));
  if (!refused && equals(answer, Text())) {
    services.view.hideQueryWindow();
    services.view.openNotice();
    outcome.end = QueryEnd::Notice;
  }

  Text resultText = kHeading;
  if (!failed && document && document->Parse(answer)) {
    resultText = answerLines(*document);
    outcome.end = QueryEnd::Shown;
  }
  services.view.showResult(resultText);

  if (failed) {
    outcome.end = QueryEnd::Failed;
    outcome.failureKind = failureKindOf(fetched);
    outcome.failure = std::move(fetched.failure);
    outcome.failureLimit = fetched.failureLimit;
  }
  return outcome;
}

bool codeRefused(const QueryOutcome& outcome) {
  return outcome.end == QueryEnd::Failed && IsCodeRefusalStatus(outcome.status);
}

}  // namespace idq
