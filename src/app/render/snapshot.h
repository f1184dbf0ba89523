#pragma once
// A picture of the stage as the window shows it, drawn without a window.
#include <string>

#include "platform/stage.h"

namespace lumora {

// Draws the stage at its logical size (1280x720) on a software surface and
// writes it as a PNG file, making the file's folder when it is missing. The
// fonts come from the current runtime's "FontDir" setting, else the default
// folder. On failure returns false and says why in error.
bool writeSnapshot(Stage& stage, const std::string& pngFile, std::string& error);

// The same with an explicit font folder.
bool writeSnapshotWithFonts(Stage& stage, const std::string& pngFile, const std::string& fontDir,
                            std::string& error);

}  // namespace lumora
