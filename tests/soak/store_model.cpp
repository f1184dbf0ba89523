/*
 * Compares a snapshot of the store with the last option recorded for each question and returns the
 * disagreements as lines of text. The expected keys are derived first and compared in both
 * directions, so extra and absent keys both show; a last pass then judges the store by the page
 * table alone. A second helper strips a store down to its answers, so that two copies can be
 * compared.
 */
#include "store_model.h"

#include "common/mark_store.h"
#include "pools/page_table.h"

namespace lumora::soak {
namespace {

std::string shown(const StoreValue& v) {
  if (auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&v)) return std::to_string(*d);
  return "\"" + std::get<std::string>(v) + "\"";
}

// The end marker starts with varQ too, so the prefix alone would count it as an answer.
bool isAnswerKey(const std::string& key) { return key.rfind("varQ", 0) == 0 && key != ExamEndKey; }

}  // namespace

std::map<std::string, StoreValue> answerKeys(const std::map<std::string, StoreValue>& store) {
  std::map<std::string, StoreValue> out;
  for (const auto& [k, v] : store)
    if (isAnswerKey(k)) out.emplace(k, v);
  return out;
}

std::vector<std::string> StoreModel::differences(const std::map<std::string, StoreValue>& store,
                                                 const SubjectTerm& term) const {
  std::vector<std::string> out;
  std::map<std::string, StoreValue> expected;
  for (const auto& [n, option] : chosen_) {
    expected[choiceKey(n)] = std::int64_t{option};
    // Option 1 is the right one: choosing 3 on question 7 expects varQ7 = 3 and varQ_7 = 0,
    // choosing 1 expects 1 and 1.
    expected[correctKey(n)] = std::int64_t{option == 1 ? 1 : 0};
    int count = pageRow(term, n).optionCount;
    if (option < 1 || option > count)
      out.push_back("Q" + std::to_string(n) + ": option " + std::to_string(option) + " outside 1.." + std::to_string(count));
  }
  for (const auto& [k, v] : store) {
    if (k == ExamEndKey) {
      // The held type counts as well as the number: a double 1.0 is reported here.
      if (v != StoreValue{std::int64_t{1}}) out.push_back("varQEnd holds " + shown(v));
      continue;
    }
    auto it = expected.find(k);
    if (it == expected.end()) out.push_back("unexpected key " + k + " = " + shown(v));
    else if (it->second != v) out.push_back(k + " holds " + shown(v) + ", the pages wrote " + shown(it->second));
  }
  for (const auto& [k, v] : expected)
    if (!store.count(k)) out.push_back(k + " is missing; the pages wrote " + shown(v));

  // The rule every page keeps, whatever the model knows.
  for (int n = 1; n <= term.poolSize; ++n) {
    auto choice = store.find(choiceKey(n));
    auto correct = store.find(correctKey(n));
    if (choice == store.end()) {
      if (correct != store.end()) out.push_back(correctKey(n) + " without " + choiceKey(n));
      continue;
    }
    auto* k = std::get_if<std::int64_t>(&choice->second);
    int count = pageRow(term, n).optionCount;
    if (!k || *k < 1 || *k > count) out.push_back(choiceKey(n) + " = " + shown(choice->second) + " outside 1.." + std::to_string(count));
    // A choice that is not an integer leaves k null, and the correct key is then expected to be 0.
    StoreValue right{std::int64_t{k && *k == 1 ? 1 : 0}};
    if (correct == store.end() || correct->second != right)
      out.push_back(correctKey(n) + " does not follow " + choiceKey(n) + " = " + shown(choice->second));
  }
  return out;
}

}  // namespace lumora::soak
