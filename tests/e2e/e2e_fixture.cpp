/*
 * Describes the two terms and runs the app on a script for the tests. runApp writes the script to
 * a file, starts the app through runProgram and joins the parsed output with its exit status and
 * diagnostics; AppTest::run calls it with the test's own folders. drawFor uses the same path to
 * learn from the app itself which questions a seed draws, and seedWithFeedbackQuestion searches
 * seeds by way of drawFor.
 */
#include "e2e_fixture.h"

#include <fstream>
#include <map>
#include <sstream>

#include "app_process.h"
#include "exam_road.h"

namespace lumora::e2e {

const MathTerm& mathTerm1() {
  static const MathTerm t{"Math_01", "MathT1", "Math/Term01", 34, {24, 25, 26, 28, 30}, "Mathematics, term 1"};
  return t;
}

const MathTerm& mathTerm2() {
  static const MathTerm t{"Math_02", "MathT2", "Math/Term02", 43, {31, 34, 40, 41}, "Mathematics, term 2"};
  return t;
}

const std::vector<MathTerm>& mathTerms() {
  static const std::vector<MathTerm> terms{mathTerm1(), mathTerm2()};
  return terms;
}

std::string termName(const ::testing::TestParamInfo<MathTerm>& info) { return info.param.pool; }

bool inFeedbackSet(const MathTerm& term, int question) {
  for (int n : term.feedbackSet)
    if (n == question) return true;
  return false;
}

// Feedback names such as "Q24F" give 0 as well, because a character after the Q is not a digit.
int questionNumber(const std::string& id) {
  if (id.size() < 2 || id[0] != 'Q') return 0;
  int n = 0;
  for (std::size_t i = 1; i < id.size(); ++i) {
    if (id[i] < '0' || id[i] > '9') return 0;
    // For "Q17", n goes 0, 1, then 1 * 10 + 7 = 17.
    n = n * 10 + (id[i] - '0');
  }
  return n;
}

AppOutput runApp(const AppScript& script, std::uint64_t seed, const std::filesystem::path& dataDir,
                 const std::filesystem::path& workDir) {
  std::filesystem::create_directories(workDir);
  const auto scriptFile = workDir / "script.txt";
  // The temporary stream closes at the end of this statement, so the script is fully on disk
  // before the app starts.
  std::ofstream(scriptFile) << script.text();
  auto result = runProgram({LUMORA_APP_BINARY, "--headless", "--script", scriptFile.string(), "--data-dir",
                            dataDir.string(), "--seed", std::to_string(seed), "--probe", ClosedProbe},
                           workDir);
  // parseAppOutput returns a whole AppOutput made from the standard output alone, so status and
  // err are filled in after it.
  AppOutput out = parseAppOutput(result.out);
  out.status = result.status;
  out.err = result.err;
  return out;
}

AppOutput AppTest::run(const AppScript& script, std::uint64_t seed) {
  // Each run gets a work folder of its own (run1, run2), so captured output is not overwritten,
  // while the data folder is shared: a second run finds what the first one left there.
  return runApp(script, seed, dataDir(), work_.path() / ("run" + std::to_string(++runs_)));
}

const std::vector<std::string>& drawFor(const MathTerm& term, std::uint64_t seed) {
  // Draws are kept per pool and seed, so the app runs once for each pair. Map entries do not move
  // when others are added, so the returned references stay valid.
  static std::map<std::pair<std::string, std::uint64_t>, std::vector<std::string>> known;
  auto key = std::make_pair(term.pool, seed);
  if (auto it = known.find(key); it != known.end()) return it->second;
  AppScript s;
  ExamRoad road(s);
  road.throughOpening();
  road.chooseMathematics();
  road.openTerm(term);
  // The checkpoint marks the end of the debug lines to search; its JSON is not used.
  Checkpoint c = s.store();
  lumora::testing::TempDir dir;  // no content: the draw comes before the content check
  AppOutput out = runApp(s, seed, dir.path() / "data", dir.path() / "run");
  std::vector<std::string> draw;
  for (const auto& line : out.linesBefore(c))
    if (line.find(',') != std::string::npos) draw = splitDraw(line);
  EXPECT_EQ(draw.size(), 20u) << "no draw line for " << term.pool << " with seed " << seed << "\n" << out.err;
  return known[key] = draw;
}

std::vector<std::string> splitDraw(const std::string& line) {
  std::vector<std::string> parts;
  std::stringstream in(line);
  std::string part;
  while (std::getline(in, part, ',')) parts.push_back(part);
  return parts;
}

std::string joinDraw(const std::vector<std::string>& draw) {
  std::string line;
  // The comma goes before each id but the first, while line is still empty: Q3 and Q17 give
  // "Q3,Q17".
  for (const auto& id : draw) line += (line.empty() ? "" : ",") + id;
  return line;
}

// Each seed not yet known costs a run of the app, so the search stops at the first that fits.
std::uint64_t seedWithFeedbackQuestion(const MathTerm& term) {
  for (std::uint64_t seed = 1; seed <= 50; ++seed)
    for (const auto& id : drawFor(term, seed))
      if (inFeedbackSet(term, questionNumber(id))) return seed;
  ADD_FAILURE() << "no seed from 1 to 50 draws a feedback question of " << term.pool;
  // The failure is already recorded; a valid seed is still returned because the function must
  // return a value.
  return 1;
}

}  // namespace lumora::e2e
