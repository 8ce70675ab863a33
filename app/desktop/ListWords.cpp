#include "app/desktop/ListWords.h"

#include <cmath>
#include <utility>
#include <vector>

#include "app/batch/ListRun.h"

namespace idq {

std::string costLine(const ListCost& cost, const MessageCatalogue& words) {
  const auto n = [](std::size_t count) { return std::to_string(count); };
  std::string line = words.text(MessageId::ListCost, {n(cost.rows), n(cost.toPay)});
  const std::vector<std::pair<MessageId, std::size_t>> reasons = {
      {MessageId::ListReasonWrong, cost.wrongNumber},
      {MessageId::ListReasonNoNumber, cost.noNumber},
      {MessageId::ListReasonInexact, cost.inexactNumber}};
  std::size_t refused = 0;
  std::size_t kinds = 0;
  for (const auto& [reason, count] : reasons) {
    refused += count;
    kinds += count > 0 ? 1 : 0;
  }
  if (refused > 0) {
    std::string why;
    for (const auto& [reason, count] : reasons) {
      if (count == 0) continue;
      if (!why.empty()) why += words.text(MessageId::ListSeparator);
      // One reason needs no count of its own: the count before it says it.
      why += kinds == 1 ? words.text(reason)
                        : words.text(MessageId::ListReasonCount, {words.text(reason), n(count)});
    }
    line += words.text(MessageId::ListCostRefused, {n(refused), why});
  }
  if (cost.repeats > 0) line += words.text(MessageId::ListCostRepeats, {n(cost.repeats)});
  if (cost.answered > 0) line += words.text(MessageId::ListCostJournal, {n(cost.answered)});
  return line;
}

std::string progressLine(std::size_t rowsDone, std::size_t rows, std::size_t paid,
                         long long secondsLeft, const MessageCatalogue& words) {
  std::string line =
      words.text(MessageId::ListProgress,
                 {std::to_string(rowsDone), std::to_string(rows), std::to_string(paid)});
  if (secondsLeft < 0) return line;
  const std::string left =
      secondsLeft >= 60 ? words.text(MessageId::ListMinutes, {std::to_string(secondsLeft / 60),
                                                              std::to_string(secondsLeft % 60)})
                        : words.text(MessageId::ListSeconds, {std::to_string(secondsLeft)});
  return line + words.text(MessageId::ListTimeLeft, {left});
}

long long secondsLeft(double elapsedSeconds, std::size_t finished, std::size_t total) {
  if (finished == 0 || elapsedSeconds < 0) return -1;
  if (finished >= total) return 0;
  const double each = elapsedSeconds / static_cast<double>(finished);
  return std::llround(each * static_cast<double>(total - finished));
}

}  // namespace idq
