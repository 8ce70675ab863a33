#include "app/query/Utf8ToLocal.h"

#include "text/CodePage.h"

namespace idq {

Text Utf8ToLocal(const Text& utf8Text) { return Utf16ToText(TextToUtf16(utf8Text), kGbkCodePage); }

}  // namespace idq
