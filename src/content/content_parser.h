#pragma once
// Reading a content document. Every byte is untrusted: sizes are capped,
// every field is type-checked, unknown fields are refused, and a document
// that fails any check is refused with a reason. Never throws.
#include <optional>
#include <string>
#include <string_view>

#include "content/content_document.h"

namespace lumora::content {

std::optional<Document> parseDocument(std::string_view text, std::string& why);
std::optional<Document> parseDocument(const Bytes& bytes, std::string& why);

}  // namespace lumora::content
