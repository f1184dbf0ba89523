#pragma once
// Content files of a pool: their names, list order, suffixes and device paths.
#include <string>
#include <vector>

#include "common/subject_term.h"

namespace lumora {

inline constexpr const char* ContentExtension = ".lcm";
inline constexpr const char* FirstStorageRoot = "/storage/emulated/0";
inline constexpr const char* SecondStorageRoot = "/storage/sdcard0";

struct ContentFile {
  int question;       // n
  bool feedback;      // "Q<n>F" when true, else "Q<n>"
  std::string name() const;    // ContentFileName without the extension: "Q7", "Q24F"
  std::string id() const;      // "7", "24F"
  std::string suffix() const;  // "" for Q1, "2" for Q2, "g<id>" for every other file
  std::string fileName() const { return name() + ContentExtension; }
};

// QuestionId: "Q<n>".
std::string questionId(int n);
// Parses "Q<n>" within 1..poolSize; 0 when it is not one.
int parseQuestionId(const std::string& id, int poolSize);

// "Q1" to "Q<PoolSize>", then "Q<n>F" for each n of the FeedbackSet, ascending.
std::vector<ContentFile> contentFileList(const SubjectTerm& term);

// ContentPath: root + "/Kova/Lumora/" + deviceFolder + "/" + file name with extension.
std::string contentPath(const std::string& root, const SubjectTerm& term, const ContentFile& file);
// The download target's path relative to the user directory.
std::string contentRelativePath(const SubjectTerm& term, const ContentFile& file);
// ContentServerBase + "/Lumora/" + serverFolder + "/" + file name with extension.
std::string contentAddress(const std::string& serverBase, const SubjectTerm& term, const ContentFile& file);

}  // namespace lumora
