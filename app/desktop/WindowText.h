#pragma once

#include "text/Text.h"

class QString;

namespace idq {

// GBK text to a Qt string for a widget; invalid bytes become U+FFFD.
[[nodiscard]] QString toQString(const Text& text);
// A widget's string to GBK text; characters GBK cannot hold become "?". Empty for empty.
[[nodiscard]] Text fromQString(const QString& string);
// The string as a widget draws it: each CR LF pair becomes one line break.
[[nodiscard]] QString displayLines(const QString& string);

}  // namespace idq
