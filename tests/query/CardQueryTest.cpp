#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/query/CardQuery.h"
#include "tests/kit/QueryFakes.h"
#include "tests/kit/ShownTexts.h"
#include "text/TextOps.h"

namespace idq {
namespace {

using kit::kHeadingGbk;
using kit::kLabelsGbk;
using kit::shownGbk;

const char* const kValidNumber = "110101199003071234";

using kit::FixedDocuments;
using kit::FixedFetch;
using kit::FixedView;
using kit::Journal;
using kit::PassThroughDecoding;

std::map<std::string, std::string> fullAnswer() {
  return {{"result.cardNo", kValidNumber}, {"result.sex", "M"},
          {"result.length", "36"},         {"result.birthday", "1990-03-07"},
          {"result.province", "P"},        {"result.city", "C"},
          {"result.region", "R"},          {"result.area", "A"},
          {"result.addrCode", "110101"}};
}

class CardQueryTest : public testing::Test {
 protected:
  CardQueryTest()
      : view(Text(), &journal), fetch(Bytes(), &journal), decoding(&journal), documents(&journal) {
    fillConstantState(state, "7c3a9e2f51b84d06a8e5f13c92b07d4e", "https://svc.example");
    fetch.body = Bytes("{\"result\":{}}");
    documents.fields = fullAnswer();
  }

  std::string run(const Text& number) {
    view.number = number;
    CardQueryServices services{view, fetch, decoding, documents};
    CardQuery(state, services);
    return view.shown.bytes();
  }

  Journal journal;
  AppState state;
  FixedView view;
  FixedFetch fetch;
  PassThroughDecoding decoding;
  FixedDocuments documents;
};

TEST_F(CardQueryTest, SendsTheAddressAndTheAuthorizationHeader) {
  run(kValidNumber);
  run("440301198812120011");
  EXPECT_EQ(journal.addresses,
            (std::vector<std::string>{"https://svc.example/IDcard?cardno=110101199003071234",
                                      "https://svc.example/IDcard?cardno=440301198812120011"}));
  EXPECT_EQ(journal.headers[0], "Authorization:APPCODE 7c3a9e2f51b84d06a8e5f13c92b07d4e");
  EXPECT_EQ(state.requestAddress, Text("https://svc.example/IDcard?cardno=440301198812120011"));
  EXPECT_EQ(state.cardNumber, Text("440301198812120011"));
  EXPECT_EQ(state.answerBody, fetch.body);
}

TEST_F(CardQueryTest, ShowsTheFourLinesByteForByte) {
  EXPECT_EQ(run(kValidNumber),
            shownGbk({kValidNumber, "M", "36", "1990-03-07", "P", "C", "R", "A", "110101"}));
  EXPECT_EQ(journal.events,
            (std::vector<std::string>{"construct", "read", "fetch", "show", "destroy"}));
}

// A number whose digit groups fail would show the heading whatever the answer, so it is not
// sent: no paid query, and no notice even when the service would have given nothing.
TEST_F(CardQueryTest, DigitGroupsDecideWhetherTheNumberIsSent) {
  struct Row {
    const char* name;
    Text number;
    bool sent;
  } rows[] = {
      {"empty", "", false},
      {"letters", "abc", false},
      {"starts with 00", "000101199003071234", false},
      {"starts with 99", "990101199003071234", false},
      {"group 1 is 10", "100101199003071234", false},
      {"group 1 is 11", "110101199003071234", true},
      {"group 1 is 88", "880101199003071234", true},
      {"group 1 is 89", "890101199003071234", false},
      {"group 2 is 00", "110001199003071234", false},
      {"group 2 is 01", "110101199003071234", true},
      {"group 2 is 70", "117001199003071234", true},
      {"group 2 is 71", "117101199003071234", false},
      {"group 3 is 00", "110100199003071234", false},
      {"group 3 is 01", "110101199003071234", true},
      {"group 3 is 99", "110199199003071234", true},
      {"birth date long before 1888", "110101170001011234", false},
      {"group 4 is 18880101", "110101188801011234", false},
      {"group 4 is 18880102", "110101188801021234", true},
      {"group 4 is 29991231", "110101299912311234", true},
      {"group 4 without upper bound", "110101999999991234", true},
      {"nothing after group 4 is checked", "11010119900307", true},
      {"any length past group 4", "110101199003071234567890", true},
      {"ten digits give group 4 as 1990", "1101011990", false},
      {"letter after a digit in group 1", "1a0101199003071234", false},
      {"letter first in group 2", "11a101199003071234", false},
      {"letter inside group 4", "1101011990a3071234", false},
      {"letters after the checked groups", "11010119900307abcd", true},
      {"full-width digits", "\xA3\xB1\xA3\xB1\xA3\xB0\xA3\xB1", false},
  };
  for (const bool emptyAnswer : {false, true}) {
    fetch.body = emptyAnswer ? Bytes() : Bytes("{\"result\":{}}");
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (emptyAnswer ? ", empty answer" : ""));
      const int fetchesBefore = fetch.calls;
      const int parsesBefore = journal.parses;
      view.noticed = false;
      view.number = row.number;
      CardQueryServices services{view, fetch, decoding, documents};
      const QueryOutcome outcome = CardQuery(state, services);
      EXPECT_EQ(fetch.calls - fetchesBefore, row.sent ? 1 : 0);
      EXPECT_EQ(state.cardNumber, row.number);
      if (!row.sent) {
        EXPECT_EQ(outcome.end, QueryEnd::Heading);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(view.shown.bytes(), kHeadingGbk);
        EXPECT_FALSE(view.noticed);
      } else if (emptyAnswer) {
        EXPECT_EQ(outcome.end, QueryEnd::Notice);
        EXPECT_TRUE(view.noticed);
      } else {
        EXPECT_EQ(outcome.end, QueryEnd::Shown);
        EXPECT_NE(view.shown.bytes(), kHeadingGbk);
        EXPECT_EQ(journal.parses - parsesBefore, 1);
        EXPECT_EQ(journal.addresses.back(),
                  "https://svc.example/IDcard?cardno=" + row.number.bytes());
      }
    }
  }
}

TEST_F(CardQueryTest, MissingFieldsLeaveTheirLabelsAlone) {
  documents.fields.erase("result.area");
  const std::string withoutArea = run(kValidNumber);
  EXPECT_NE(withoutArea.find("\r\n" + kLabelsGbk.area + kLabelsGbk.postcode + "110101\r\n"),
            std::string::npos);

  documents.fields.clear();  // JSON without a result member
  EXPECT_EQ(run(kValidNumber), shownGbk({}));
}

TEST_F(CardQueryTest, AnAnswerThatDoesNotParseShowsTheHeading) {
  documents.parses = false;
  EXPECT_EQ(run(kValidNumber), kHeadingGbk);
  EXPECT_EQ(journal.events.back(), "destroy");
}

TEST_F(CardQueryTest, AnEmptyAnswerHidesTheWindowAndOpensTheNotice) {
  struct Row {
    const char* name;
    Bytes answer;
  } rows[] = {
      {"no body", Bytes()},
      {"a body that starts with a zero byte", Bytes(std::string_view("\0{}", 3))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    journal.events.clear();
    fetch.body = row.answer;
    EXPECT_EQ(run(kValidNumber), kHeadingGbk);
    EXPECT_EQ(journal.events, (std::vector<std::string>{"construct", "read", "fetch", "hide",
                                                        "notice", "show", "destroy"}));
  }
}

// A failed exchange, such as an HTTP error status, is never a result whatever its body holds:
// the heading, never labels with empty values; and every query reports how it ended.
TEST_F(CardQueryTest, ReportsHowItEndedAndShowsNoRefusalAsAResult) {
  struct Row {
    const char* name;
    Bytes body;
    int status;
    const char* failure;
    QueryEnd end;
    bool notice;
    bool parses;
  } rows[] = {
      {"an answer", Bytes("{}"), 200, "", QueryEnd::Shown, false, true},
      {"an answer that does not parse", Bytes("x"), 200, "", QueryEnd::Heading, false, false},
      {"an empty answer", Bytes(), 200, "", QueryEnd::Notice, true, false},
      {"a refused code with a JSON body", Bytes("{\"error\":1}"), 401, "HTTP status 401",
       QueryEnd::Failed, false, false},
      {"a refusal without a body", Bytes(), 403, "HTTP status 403", QueryEnd::Failed, false, false},
      {"no connection", Bytes(), 0, "Couldn't connect", QueryEnd::Failed, true, false},
      {"an answer cut at the cap", Bytes("{\"result\":"), 200, "longer than", QueryEnd::Failed,
       false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fetch.body = row.body;
    fetch.status = row.status;
    fetch.failure = Text(row.failure);
    documents.parses = row.parses;
    journal.events.clear();
    view.number = Text(kValidNumber);
    CardQueryServices services{view, fetch, decoding, documents};
    const QueryOutcome outcome = CardQuery(state, services);
    EXPECT_EQ(outcome.end, row.end);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.failure, Text(row.failure));
    // A failure that the fetch gave no kind is told as one of no known kind.
    EXPECT_EQ(outcome.failureKind,
              row.end == QueryEnd::Failed ? FetchFailure::Other : FetchFailure::None);
    EXPECT_EQ(view.shown.bytes() == kHeadingGbk, row.end != QueryEnd::Shown);
    const bool noticed =
        std::find(journal.events.begin(), journal.events.end(), "notice") != journal.events.end();
    EXPECT_EQ(noticed, row.notice);
  }
}

TEST_F(CardQueryTest, DecodesTheBodyUpToItsFirstZeroByte) {
  fetch.body = Bytes(std::string_view("{\"a\":1}\0tail", 12));
  run(kValidNumber);
  EXPECT_EQ(journal.decoded.back(), "{\"a\":1}");
}

TEST_F(CardQueryTest, PercentEncodesTheTypedNumber) {
  struct Row {
    const char* name;
    Text number;
    std::string query;
  } rows[] = {
      {"digits and X pass", "123X", "123X"},
      {"unreserved pass", "aZ-._~", "aZ-._~"},
      {"parameters and fragments", "1&x=2#y", "1%26x%3D2%23y"},
      {"space and control bytes", "1 2\r\n", "1%202%0D%0A"},
      {"each byte of a double-byte character", "\xA3\xB1\xD6\x5C", "%A3%B1%D6%5C"},
      {"percent and plus", "%+/?", "%25%2B%2F%3F"},
  };
  // Only the digit groups are checked, so what follows them is sent as typed.
  const std::string groups = "11010119900307";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Text number = concat(Text(groups), row.number);
    run(number);
    EXPECT_EQ(journal.addresses.back(), "https://svc.example/IDcard?cardno=" + groups + row.query);
    EXPECT_EQ(state.cardNumber, number);
  }
}

class AppStateTest : public CardQueryTest {};

// The two settings decide where a lookup goes and what it carries, whatever they hold.
TEST_F(AppStateTest, TheSettingsDecideWhereTheLookupGoesAndWhatItCarries) {
  struct Row {
    const char* name;
    Text appCode;
    Text baseAddress;
    std::string address;
    std::string header;
  } rows[] = {
      {"https", "0123456789abcdef", "https://id.example.test",
       "https://id.example.test/IDcard?cardno=110101199003071234",
       "Authorization:APPCODE 0123456789abcdef"},
      {"http with a port", "c0de", "http://127.0.0.1:8080",
       "http://127.0.0.1:8080/IDcard?cardno=110101199003071234", "Authorization:APPCODE c0de"},
      {"an empty code", "", "https://svc.example",
       "https://svc.example/IDcard?cardno=110101199003071234", "Authorization:APPCODE "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fillConstantState(state, row.appCode, row.baseAddress);
    run(kValidNumber);
    EXPECT_EQ(journal.addresses.back(), row.address);
    EXPECT_EQ(journal.headers.back(), row.header);
  }
}

// After the release nothing of the run is left: a lookup through the released state goes out
// as one through a state that was never filled, without the code.
TEST_F(AppStateTest, ReleaseLeavesNothingOfTheRunBehind) {
  run(kValidNumber);
  ASSERT_EQ(journal.headers.back(), "Authorization:APPCODE 7c3a9e2f51b84d06a8e5f13c92b07d4e");
  ReleaseAppState(state);
  EXPECT_TRUE(state.requestAddress.isEmpty());
  EXPECT_TRUE(state.cardNumber.isEmpty());
  EXPECT_TRUE(state.answerBody.isEmpty());
  run(kValidNumber);

  AppState neverFilled;
  view.number = kValidNumber;
  CardQueryServices services{view, fetch, decoding, documents};
  CardQuery(neverFilled, services);
  ASSERT_EQ(journal.addresses.size(), 3u);
  EXPECT_EQ(journal.addresses[1], journal.addresses[2]);
  EXPECT_EQ(journal.headers[1], journal.headers[2]);
  EXPECT_EQ(journal.headers[1].find("7c3a9e2f51b84d06a8e5f13c92b07d4e"), std::string::npos);
  EXPECT_EQ(journal.addresses[1].find("svc.example"), std::string::npos);
}

// Only a refusal of the code itself asks for another code; other failures do not.
TEST(CodeRefusedTest, OnlyStatus401Or403OfAFailedExchange) {
  const struct {
    const char* name;
    QueryOutcome outcome;
    bool refused;
  } rows[] = {
      {"401", {QueryEnd::Failed, 401, Text("HTTP status 401")}, true},
      {"403", {QueryEnd::Failed, 403, Text("HTTP status 403")}, true},
      {"400", {QueryEnd::Failed, 400, Text("HTTP status 400")}, false},
      {"404", {QueryEnd::Failed, 404, Text("HTTP status 404")}, false},
      {"500", {QueryEnd::Failed, 500, Text("HTTP status 500")}, false},
      {"no answer", {QueryEnd::Failed, 0, Text("Connection refused")}, false},
      {"shown", {QueryEnd::Shown, 200, Text()}, false},
      {"heading", {QueryEnd::Heading, 200, Text()}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(codeRefused(row.outcome), row.refused);
  }
}

}  // namespace
}  // namespace idq
