/*
 * Turns content bytes into a root clip by way of parseDocument and buildContentClip, and installs
 * that function as the registry's bytes factory. Exceptions are caught here and become a null clip
 * with a reason.
 */
#include "content/content_module.h"

#include "content/content_clip.h"
#include "content/content_parser.h"

namespace lumora {

std::shared_ptr<Clip> makeContentModule(const Bytes& bytes, std::string& whyRefused) {
  try {
    auto doc = content::parseDocument(bytes, whyRefused);
    if (!doc) return nullptr;
    return buildContentClip(*doc);
  } catch (const std::exception& e) {
    whyRefused = std::string("cannot build the content (") + e.what() + ")";
  } catch (...) {
    whyRefused = "cannot build the content";
  }
  return nullptr;
}

void registerContentModuleFormat(ModuleRegistry& registry) { registry.setBytesFactory(makeContentModule); }

}  // namespace lumora
