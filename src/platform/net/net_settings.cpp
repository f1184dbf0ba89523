/*
 * Reads a setting's text as a positive whole number, or gives the caller's fallback.
 */
#include "platform/net/net_settings.h"

#include <charconv>

#include "platform/runtime.h"

namespace lumora {

std::uint64_t positiveSetting(Runtime& rt, const std::string& name, std::uint64_t fallback) {
  std::string text = rt.setting(name);
  if (text.empty()) return fallback;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses "90s", where parsing stops at the "s"; "-5" and values too large for 64
  // bits set ec.
  if (ec != std::errc() || end != text.data() + text.size() || value == 0) {
    rt.diag("setting " + name + " is not a positive whole number (\"" + text + "\"), using " +
            std::to_string(fallback));
    return fallback;
  }
  return value;
}

}  // namespace lumora
