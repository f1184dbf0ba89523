#pragma once
// How the results screen reads the answer store and grades a score.
#include <string>

#include "platform/shared_store.h"

namespace lumora {

// True only when the key holds the number 1. An absent key, a text or any
// other number is not a recorded correct answer.
bool storeHoldsOne(const SharedStore& store, const std::string& key);

// The frame of the grade mark for a score text: 2 for a single digit "0" to
// "9", else 1 (ten correct answers or more).
int gradeFrame(const std::string& scoreText);

}  // namespace lumora
