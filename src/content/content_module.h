#pragma once
// Content modules: the bytes of a content file shown by a Loader. Their only
// scripts are the document's own timeline actions, which reach nothing of the
// app; this is how content "runs its own scripts" safely.
#include <memory>
#include <string>

#include "platform/atomic_file.h"
#include "platform/clip.h"
#include "platform/module_loader.h"

namespace lumora {

// Parses the bytes and builds the module's root clip; null, with the reason,
// when the document is refused. Never throws.
std::shared_ptr<Clip> makeContentModule(const Bytes& bytes, std::string& whyRefused);

// Makes Loader::loadBytes show content modules.
void registerContentModuleFormat(ModuleRegistry& registry);

}  // namespace lumora
