#include "app/query/Utf8ToLocal.h"

#include <string>

#include "text/CodePage.h"

namespace idq {

Text Utf8ToLocal(const Text& utf8Text) {
  const Text local = Utf16ToText(TextToUtf16(utf8Text), kGbkCodePage);
  // The conversion leaves room for the worst case, at least twice what a text of GBK needs;
  // the answer text lives through the query, so it gives the excess back.
  return Text(std::string(local.view()));
}

}  // namespace idq
