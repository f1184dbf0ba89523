#pragma once
// Names of the runtime settings that the network layer and the app read, and
// the defaults of the numeric ones.
#include <cstdint>
#include <string>

namespace lumora {

class Runtime;

namespace settings {
// Base address of the content server ("https://host:port", no trailing slash).
inline constexpr const char* ContentServerBase = "ContentServerBase";
// The address that the reachability monitor probes.
inline constexpr const char* ProbeAddress = "ProbeAddress";
// A PEM file of CA certificates to trust (a local server with its own CA).
inline constexpr const char* CaFile = "CaFile";
// Largest response body accepted, in bytes.
inline constexpr const char* MaxBodyBytes = "MaxBodyBytes";
// Most response body the requests of one download run hold at once, in bytes.
inline constexpr const char* MaxRunBytes = "MaxRunBytes";
// How long a probe may take before it counts as no answer, in milliseconds.
inline constexpr const char* ProbeTimeoutMs = "ProbeTimeoutMs";
}  // namespace settings

inline constexpr std::uint64_t DefaultMaxBodyBytes = 64ull * 1024 * 1024;
inline constexpr long DefaultProbeTimeoutMs = 4000;
// Several times the largest pool's real content, far below what endless bodies would take.
inline constexpr std::uint64_t DefaultMaxRunBytes = 16ull * 1024 * 1024;

// A whole positive number from a setting; the fallback when the setting is
// missing, empty or not such a number (a bad value also gets a diagnostic).
std::uint64_t positiveSetting(Runtime& rt, const std::string& name, std::uint64_t fallback);

}  // namespace lumora
