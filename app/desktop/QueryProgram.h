#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/query/AppState.h"
#include "app/query/CardQuery.h"

namespace idq {

class QueryWindow;
class Settings;

// The created event: the constant members from the settings, then the result label gets
// requestAddress, which is still empty, so the label starts empty.
void OnQueryWindowCreated(AppState& state, const Settings& settings, QueryView& view);
// The edit box's content-changed event: cardNumber follows the box.
void OnCardNumberChanged(AppState& state, QueryView& view);

// The program assembled: the query window with its events bound, the card query connected to
// the windows and to the given providers. The busy cursor shows while a request runs, and the
// windows keep painting but take no input; closing the window then cancels the request and
// nothing more is shown. After an empty answer the query window comes back once the notice is
// closed. In idle time, after the window shows and after each query, it
// sets up ahead what the next query needs. The settings must outlive the program.
class QueryProgram {
 public:
  QueryProgram(AppState& state, const Settings& settings, LookupFetch& fetch,
               AnswerDecoding& decoding, AnswerDocumentFactory& documents);
  ~QueryProgram();
  QueryProgram(const QueryProgram&) = delete;
  QueryProgram& operator=(const QueryProgram&) = delete;

  // Shows the query window, centred and on top; the first time, it is mapped before its
  // controls are made, and the created event runs before its first paint.
  void show();
  // The query window, its controls made and the created event run.
  [[nodiscard]] QueryWindow& window();
  // Runs `mend` once the label has shown the heading of a query whose application code the
  // service refused, while the window is still open.
  void setCodeRefused(std::function<void()> mend);
  // The settings came from this file, as it is now: before each query, when the file has
  // changed since (its inode, size, modification or change time), it is read again by the
  // same rules (Settings::read) and the query uses what it holds. A file that those rules now
  // refuse is said on standard error once, and the settings last read stay in use.
  void followSettingsFile(std::string path);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace idq
