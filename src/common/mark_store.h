#pragma once
// MarkStore: the answer store shared by the exam and every question page.
#include <memory>
#include <string>

#include "platform/shared_store.h"

namespace lumora {

inline constexpr const char* MarkStoreName = "mark_Data";
inline constexpr const char* MarkStorePath = "/";
inline constexpr const char* ExamEndKey = "varQEnd";

// The one live store; every opening gives the same object.
std::shared_ptr<SharedStore> openMarkStore();
// "varQ<n>": the option last chosen on question n.
std::string choiceKey(int question);
// "varQ_<n>": 1 when that choice was option 1, else 0.
std::string correctKey(int question);

}  // namespace lumora
