#pragma once
// The presence rule: a content file counts as on the device at a path only
// when a file is there and its bytes match the digest shipped with the app.
#include <string>

#include "common/content_files.h"
#include "common/subject_term.h"

namespace lumora {

// Reads the file once; a missing, unreadable or non-matching file is absent.
bool contentPresentAt(const SubjectTerm& term, const ContentFile& file, const std::string& devicePath);

}  // namespace lumora
