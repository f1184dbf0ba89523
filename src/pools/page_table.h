#pragma once
// PageTable: for each pool and question, the page's option count and layout.
#include <string>

#include "common/subject_term.h"

namespace lumora {

// The pair of stop frames of a question page: the last frame of its question
// part and the last frame of its feedback part.
struct PageLayout {
  const char* name;
  int questionStop;
  int feedbackStop;
  bool operator==(const PageLayout& o) const { return questionStop == o.questionStop && feedbackStop == o.feedbackStop; }
};

inline constexpr PageLayout StandardLayout{"StandardLayout", 1750, 1830};
inline constexpr PageLayout LongFeedbackLayout{"LongFeedbackLayout", 1750, 3486};
inline constexpr PageLayout ExtendedLayout{"ExtendedLayout", 2002, 2082};
inline constexpr PageLayout ShortenedLayout{"ShortenedLayout", 1736, 1816};

struct PageRow {
  int optionCount;  // 2 or 3
  PageLayout layout;
};

// The row of question n (1..PoolSize) of a pool.
PageRow pageRow(const SubjectTerm& term, int question);

}  // namespace lumora
