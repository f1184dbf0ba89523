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
// How long a probe may take before it counts as no answer, in milliseconds,
// counted from the moment it is asked for.
inline constexpr const char* ProbeTimeoutMs = "ProbeTimeoutMs";
// How long a GET may take in all, in milliseconds, counted from the moment it
// is asked for: its wait for a connection is included.
inline constexpr const char* TransferTimeoutMs = "TransferTimeoutMs";
// How long the TCP and TLS set-up of one connection may take, in milliseconds.
inline constexpr const char* ConnectTimeoutMs = "ConnectTimeoutMs";
}  // namespace settings

inline constexpr std::uint64_t DefaultMaxBodyBytes = 64ull * 1024 * 1024;
inline constexpr long DefaultProbeTimeoutMs = 4000;
// Several times the largest pool's real content, far below what endless bodies would take.
inline constexpr std::uint64_t DefaultMaxRunBytes = 16ull * 1024 * 1024;
// A class of 30 sharing 1 Mbit/s gives each app 1e6 / 8 / 30 = 4.2 KB/s; a
// term of about 100 KB (78 files of about 1.5 KB) asked for at once then takes
// about 24 s to arrive whole. 90 s lets a link nearly four times slower than
// that still bring the whole term, and ends a run against a server that drips
// its bodies well within two minutes.
inline constexpr long DefaultTransferTimeoutMs = 90000;
// A TLS set-up is a few KB each way (about 2 s at 4.2 KB/s). A port that takes
// the connection and never answers fails after this, and every transfer then
// waiting for the same host fails with it, so a silent host ends a run in
// about 10 s.
inline constexpr long DefaultConnectTimeoutMs = 10000;

// A whole positive number from a setting; the fallback when the setting is
// missing, empty or not such a number (a bad value also gets a diagnostic).
std::uint64_t positiveSetting(Runtime& rt, const std::string& name, std::uint64_t fallback);

}  // namespace lumora
