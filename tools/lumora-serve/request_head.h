#pragma once
// The head of an HTTP/1.x request, read whole before anything is done with it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumora::serve {

// Heads longer than this are refused (431) without reading further.
inline constexpr std::size_t MaxRequestHeadBytes = 8192;

struct RequestHead {
  std::string method;
  std::string path;         // percent-decoded, without the query
  bool keepAlive = true;    // HTTP/1.1 unless "Connection: close"; HTTP/1.0 only when asked
  bool announcesBody = false;  // a Content-Length other than 0, or any Transfer-Encoding
};

// The length of the head at the start of `bytes` up to and including its
// blank line; 0 while it has not all arrived.
std::size_t requestHeadLength(std::string_view bytes);

// Parses a whole head; nullopt when it is not a valid HTTP/1.0 or 1.1 request.
std::optional<RequestHead> parseRequestHead(std::string_view head);

// Decodes %XX escapes; nullopt when an escape is malformed.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace lumora::serve
