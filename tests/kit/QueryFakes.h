#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/query/QueryServices.h"

// Fixed providers of the card query's services, for tests that run a query without windows,
// network or engine. Given a Journal, each writes down what it sees, in order.
namespace idq::kit {

struct Journal {
  std::vector<std::string> events;  // "read", "fetch", "show", "hide", "notice", ...
  std::vector<std::string> addresses;
  std::vector<std::string> headers;
  std::vector<std::string> decoded;
  int parses = 0;
};

// The windows as plain fields: a fixed card number in, the label text and the hide and notice
// calls out.
class FixedView final : public QueryView {
 public:
  explicit FixedView(Text cardNumber = Text(), Journal* journal = nullptr)
      : number(std::move(cardNumber)), journal_(journal) {}
  Text cardNumberText() override {
    note("read");
    return number;
  }
  void showResult(const Text& text) override {
    note("show");
    shown = text;
  }
  void hideQueryWindow() override {
    note("hide");
    hidden = true;
  }
  void openNotice() override {
    note("notice");
    noticed = true;
  }

  Text number;
  Text shown;
  bool hidden = false;
  bool noticed = false;

 private:
  void note(const char* event) {
    if (journal_) journal_->events.push_back(event);
  }
  Journal* journal_;
};

// Gives one fixed body (with a fixed status and failure) per call; keeps the last address and
// header and counts the calls. With `held`, each call waits until release() or cancel() (ten
// seconds at most, so that a test that never releases it fails rather than hangs); a cancelled
// call, and every call after a cancel, gives no answer, as a cancelled exchange does.
class FixedFetch final : public LookupFetch {
 public:
  explicit FixedFetch(Bytes answer = Bytes(), Journal* journal = nullptr)
      : body(std::move(answer)), journal_(journal) {}
  FetchResult fetch(const Text& requestAddress, const Text& headerText) override {
    ++calls;
    address = requestAddress;
    header = headerText;
    if (journal_) {
      journal_->events.push_back("fetch");
      journal_->addresses.push_back(requestAddress.bytes());
      journal_->headers.push_back(headerText.bytes());
    }
    if (during) during();
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10),
                      [this] { return !held || released_ || cancelled_; });
    if (cancelled_) return {Bytes(), 0, Text("the exchange was cancelled")};
    return {body, status, failure};
  }
  void cancel() override {
    const std::lock_guard lock(mutex_);
    cancelled_ = true;
    changed_.notify_all();
  }
  void release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  bool cancelled() {
    const std::lock_guard lock(mutex_);
    return cancelled_;
  }

  Bytes body;
  int status = 200;
  Text failure;
  int calls = 0;
  Text address;
  Text header;
  // Runs inside the request, on the fetching thread, before any hold.
  std::function<void()> during;
  bool held = false;

 private:
  Journal* journal_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
  bool cancelled_ = false;
};

// The fixed answers are local text already.
class PassThroughDecoding final : public AnswerDecoding {
 public:
  explicit PassThroughDecoding(Journal* journal = nullptr) : journal_(journal) {}
  Text decode(const Text& utf8Text) override {
    if (journal_) journal_->decoded.push_back(utf8Text.bytes());
    return utf8Text;
  }

 private:
  Journal* journal_;
};

// Documents that parse any non-empty text (when `parses`) and answer each path from a fixed
// table instead of reading the text.
class FixedDocuments final : public AnswerDocumentFactory {
 public:
  explicit FixedDocuments(Journal* journal = nullptr) : journal_(journal) {}
  std::unique_ptr<AnswerDocument> construct() override {
    return std::make_unique<Document>(journal_, parses, fields);
  }

  bool parses = true;
  std::map<std::string, std::string> fields;

 private:
  class Document final : public AnswerDocument {
   public:
    Document(Journal* journal, bool parses, std::map<std::string, std::string> fields)
        : journal_(journal), parses_(parses), fields_(std::move(fields)) {
      if (journal_) journal_->events.push_back("construct");
    }
    ~Document() override {
      if (journal_) journal_->events.push_back("destroy");
    }
    bool Parse(const Text& text) override {
      if (journal_) ++journal_->parses;
      return parses_ && !text.isEmpty();
    }
    Text GetText(const Text& path) override {
      const auto found = fields_.find(path.bytes());
      return found == fields_.end() ? Text() : Text(found->second);
    }

   private:
    Journal* journal_;
    bool parses_;
    std::map<std::string, std::string> fields_;
  };
  Journal* journal_;
};

}  // namespace idq::kit
