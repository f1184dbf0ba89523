#pragma once
// Content files on the simulated device for tests, with a digest manifest that
// knows the bytes that each file should have.
#include <sys/stat.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "common/content_files.h"
#include "common/subject_term.h"
#include "content/digest_manifest.h"
#include "test_support.h"

namespace lumora::testing {

class DeviceContent {
 public:
  // Writes a manifest for every pool and points the runtime's "ManifestFile" at it.
  explicit DeviceContent(TestRuntime& t) : t_(t) {
    DigestManifest m;
    for (const auto& term : allSubjectTerms())
      for (const auto& f : contentFileList(term)) m.set(term.deviceFolder, f.fileName(), goodBytes(term, f));
    auto path = t.dataDir() / "manifest.json";
    std::string text = m.encode();
    writeFileAtomic(path, Bytes(text.begin(), text.end()));
    t->setSetting("ManifestFile", path.string());
  }

  // The bytes the manifest expects for a file.
  static Bytes goodBytes(const SubjectTerm& term, const ContentFile& f) {
    std::string s = std::string("content of ") + term.deviceFolder + "/" + f.fileName();
    return Bytes(s.begin(), s.end());
  }

  void put(const std::string& root, const SubjectTerm& term, const ContentFile& f) { put(root, term, f, goodBytes(term, f)); }
  void put(const std::string& root, const SubjectTerm& term, const ContentFile& f, const Bytes& bytes) {
    auto err = t_->files().write(contentPath(root, term, f), bytes);
    if (!err.empty()) throw std::runtime_error(err);
  }
  // Every file of the pool's list for which `keep` answers true (every file by default).
  void putAll(const std::string& root, const SubjectTerm& term,
              const std::function<bool(const ContentFile&)>& keep = [](const ContentFile&) { return true; }) {
    for (const auto& f : contentFileList(term))
      if (keep(f)) put(root, term, f);
  }

  // A named pipe where the file should be: opening it to read would block.
  void putFifo(const std::string& root, const SubjectTerm& term, const ContentFile& f) {
    auto at = *t_->files().hostPath(contentPath(root, term, f));
    std::filesystem::create_directories(at.parent_path());
    if (::mkfifo(at.c_str(), 0644) != 0) throw std::runtime_error("mkfifo " + at.string());
  }

 private:
  TestRuntime& t_;
};

}  // namespace lumora::testing
