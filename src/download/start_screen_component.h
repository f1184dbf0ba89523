#pragma once
// The downloader as an exam meets it: the component its start screen holds,
// and the way to find that component there again. Nothing else of the
// downloader is the exam's business, and the build shows the exam this
// header alone.
#include <memory>

#include "common/subject_term.h"
#include "platform/clip.h"

namespace lumora {

class ContentDownloader;

// A new downloader for the pool's start screen. Its check moves the clip it
// stands on to frame 2 once the pool's content is on the device.
std::shared_ptr<Clip> makeContentDownloader(const SubjectTerm& term);
// The downloader standing directly on `screen`; null when there is none.
std::shared_ptr<ContentDownloader> findContentDownloader(const Container& screen);

}  // namespace lumora
