/*
 * Puts its own message handler in place while the application is being made and restores the
 * earlier one in finish(). Until then holdOrEnd() copies what it is given into one process-wide
 * Holding, or ends the process on a fatal message. finish() takes the held messages out and
 * replays them in order of arrival. As the state is shared by the whole process, two openings must
 * not overlap.
 */
#include "app/desktop/DisplayOpening.h"

#include <unistd.h>

#include <QString>
#include <QtGlobal>
#include <mutex>
#include <string>
#include <vector>

#include "app/desktop/Messages.h"
#include "app/query/ExitStatus.h"

namespace idq {
namespace {

// The context has bare pointers, so its strings are copied to outlast the handler's call.
struct HeldMessage {
  QtMsgType type;
  std::string file;
  int line;
  std::string function;
  std::string category;
  QString text;
};

// A message handler is a plain function, so what it needs lives here.
struct Holding {
  std::mutex mutex;
  QtMessageHandler previous = nullptr;
  std::vector<HeldMessage> held;
};

Holding& holding() {
  static Holding state;
  return state;
}

const char* orNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

void holdOrEnd(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    printLine(messages::noDisplay());
    // Nothing of the program's own has started yet; Qt's half-made application is not left
    // through its destructors.
    _exit(kExitNoDisplay);
  }
  Holding& state = holding();
  const std::lock_guard lock(state.mutex);
  state.held.push_back({type, context.file != nullptr ? context.file : "", context.line,
                        context.function != nullptr ? context.function : "",
                        context.category != nullptr ? context.category : "", text});
}

}  // namespace

DisplayOpening::DisplayOpening() {
  Holding& state = holding();
  const std::lock_guard lock(state.mutex);
  state.held.clear();
  state.previous = qInstallMessageHandler(holdOrEnd);
}

void DisplayOpening::finish() {
  if (finished_) return;
  finished_ = true;
  Holding& state = holding();
  std::vector<HeldMessage> held;
  {
    const std::lock_guard lock(state.mutex);
    // Restored before the replay below; otherwise the replayed messages would be held again.
    qInstallMessageHandler(state.previous);
    held.swap(state.held);
  }
  for (const HeldMessage& message : held) {
    const QMessageLogContext context(orNull(message.file), message.line, orNull(message.function),
                                     orNull(message.category));
    qt_message_output(message.type, context, message.text);
  }
}

}  // namespace idq
