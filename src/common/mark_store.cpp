/*
 * Opens the store through the current runtime and builds a question's two keys: varQ7 and varQ_7
 * for question 7.
 */
#include "common/mark_store.h"

#include "platform/runtime.h"

namespace lumora {

std::shared_ptr<SharedStore> openMarkStore() {
  return Runtime::current().stores().open(MarkStoreName, MarkStorePath);
}

std::string choiceKey(int question) { return "varQ" + std::to_string(question); }
std::string correctKey(int question) { return "varQ_" + std::to_string(question); }

}  // namespace lumora
