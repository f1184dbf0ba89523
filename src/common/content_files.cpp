/*
 * Builds the names, paths and addresses of a pool's content files and reads question ids back into
 * numbers. The device path and the server address both end in fileName(), so a file has the same
 * name in both places.
 */
#include "common/content_files.h"

namespace lumora {

std::string ContentFile::name() const { return "Q" + id(); }
std::string ContentFile::id() const { return std::to_string(question) + (feedback ? "F" : ""); }

// Q7 gives "g7", Q24F "g24F" and Q2F "g2F"; only the plain files of questions 1 and 2 differ.
std::string ContentFile::suffix() const {
  if (!feedback && question == 1) return "";
  if (!feedback && question == 2) return "2";
  return "g" + id();
}

std::string questionId(int n) { return "Q" + std::to_string(n); }

int parseQuestionId(const std::string& id, int poolSize) {
  // At most three digits pass, so n cannot overflow. "Q07" is refused for its leading zero.
  if (id.size() < 2 || id.size() > 4 || id[0] != 'Q' || id[1] == '0') return 0;
  int n = 0;
  for (std::size_t i = 1; i < id.size(); ++i) {
    if (id[i] < '0' || id[i] > '9') return 0;
    n = n * 10 + (id[i] - '0');
  }
  return n >= 1 && n <= poolSize ? n : 0;
}

std::vector<ContentFile> contentFileList(const SubjectTerm& term) {
  std::vector<ContentFile> files;
  for (int n = 1; n <= term.poolSize; ++n) files.push_back({n, false});
  for (int n : term.feedbackSet) files.push_back({n, true});
  return files;
}

std::string contentRelativePath(const SubjectTerm& term, const ContentFile& file) {
  return std::string("Kova/Lumora/") + term.deviceFolder + "/" + file.fileName();
}

std::string contentPath(const std::string& root, const SubjectTerm& term, const ContentFile& file) {
  return root + "/" + contentRelativePath(term, file);
}

std::string contentAddress(const std::string& serverBase, const SubjectTerm& term, const ContentFile& file) {
  return serverBase + "/Lumora/" + term.serverFolder + "/" + file.fileName();
}

}  // namespace lumora
