#pragma once
// What the answer store must hold, learnt from the touches that reached an
// answer option: the last option chosen on each question since the store was
// last cleared (by the exam's back or repeat).
#include <map>
#include <string>
#include <vector>

#include "common/subject_term.h"
#include "platform/shared_store.h"

namespace lumora::soak {

class StoreModel {
 public:
  void answered(int question, int option) { chosen_[question] = option; }
  void cleared() { chosen_.clear(); }
  std::size_t answers() const { return chosen_.size(); }

  // How the store's keys differ from the model: every varQ<n> the model
  // expects, in 1..optionCount of its page, with varQ_<n> == (varQ<n> == 1),
  // varQEnd at most 1, nothing else. Empty when they agree.
  std::vector<std::string> differences(const std::map<std::string, StoreValue>& store, const SubjectTerm& term) const;

 private:
  std::map<int, int> chosen_;
};

// The store's answer keys (varQ<n>, varQ_<n>) only.
std::map<std::string, StoreValue> answerKeys(const std::map<std::string, StoreValue>& store);

}  // namespace lumora::soak
