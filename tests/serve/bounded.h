#pragma once
// Running what could hang within a bound, so that a test fails with a
// message instead of waiting for ever.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace lumora::serve_test {

// Runs body in a forked child and returns what it returned; nullopt when it
// did not end within bound (it is killed then) or ended without a word.
std::optional<std::string> inChildWithin(std::chrono::seconds bound, const std::function<std::string()>& body);

// Runs op on a thread of its own. When it has not returned within bound,
// unblock() is called to let it return, and false is returned once it has.
bool returnsWithin(std::chrono::seconds bound, const std::function<void()>& op, const std::function<void()>& unblock);

}  // namespace lumora::serve_test
