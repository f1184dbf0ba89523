#include "download/content_presence.h"

#include "content/digest_manifest.h"
#include "platform/runtime.h"

namespace lumora {

bool contentPresentAt(const SubjectTerm& term, const ContentFile& file, const std::string& devicePath) {
  // One read answers both questions: a missing file reads as nothing.
  auto bytes = Runtime::current().files().read(devicePath);
  if (!bytes) return false;
  return DigestManifest::current().matches(term.deviceFolder, file.fileName(), *bytes);
}

}  // namespace lumora
