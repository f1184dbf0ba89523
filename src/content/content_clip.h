#pragma once
// A content module's root clip, built from a parsed document.
#include <memory>

#include "content/content_document.h"
#include "platform/clip.h"

namespace lumora {

// The clip's timeline places each top-level node, by its name, over its
// frames (as a Shape, TextField, Bitmap or Container of those), and its frame
// scripts run the document's actions on this clip alone: stop, play, go to a
// frame or label, stop all sound. Content takes no touches, so the controls
// of the page beneath it keep theirs.
std::shared_ptr<Clip> buildContentClip(const content::Document& doc);

}  // namespace lumora
