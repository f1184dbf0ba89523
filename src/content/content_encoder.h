#pragma once
// Writing a content document in its canonical form: keys sorted, whole
// numbers without a fraction, no timestamps, so the same document always
// gives the same bytes.
#include "content/content_document.h"

namespace lumora::content {

Bytes encodeDocument(const Document& doc);

}  // namespace lumora::content
