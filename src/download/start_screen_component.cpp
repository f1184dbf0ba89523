/*
 * Creates the downloader and finds it again by its type, because the start screen places it
 * without an instance name to look up.
 */
#include "download/start_screen_component.h"

#include "download/content_downloader.h"

namespace lumora {

std::shared_ptr<Clip> makeContentDownloader(const SubjectTerm& term) {
  return std::make_shared<ContentDownloader>(term);
}

std::shared_ptr<ContentDownloader> findContentDownloader(const Container& screen) {
  for (const auto& c : screen.children())
    if (auto d = std::dynamic_pointer_cast<ContentDownloader>(c)) return d;
  return nullptr;
}

}  // namespace lumora
