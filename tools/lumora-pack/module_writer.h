#pragma once
// Writing a pool's content modules from its checked bank, laid out in the
// page's own coordinates: the question text in the question box, each
// option's label in the row of its answer button, the feedback text in the
// feedback box.
#include <optional>
#include <string>
#include <vector>

#include "common/content_files.h"
#include "content/content_document.h"
#include "lumora-pack/bank_parser.h"

namespace lumora::pack {

content::Document questionDocument(const BankQuestion& q, int optionCount);
content::Document feedbackDocument(const BankQuestion& q);

struct PackedFile {
  ContentFile file;
  Bytes bytes;
};

// Every content file of the pool, in ContentFileList order, encoded and read
// back through the app's own parser. The bank must have passed checkBank;
// nullopt with the reason if a built document would be refused by the app.
std::optional<std::vector<PackedFile>> packPool(const SubjectTerm& term, const Bank& bank, std::string& why);

}  // namespace lumora::pack
