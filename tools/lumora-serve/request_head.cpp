/*
 * Turns the raw bytes of an HTTP/1.x request head into a RequestHead. requestHeadLength tells
 * whether the blank line has arrived and how many bytes the head takes; parseRequestHead then
 * checks the request line, decodes the path through percentDecode and reads just the headers that
 * bear on a body or on keeping the connection open. No state is kept between calls, and a
 * malformed head gives nullopt, not a partly filled result.
 */
#include "lumora-serve/request_head.h"

#include <algorithm>
#include <cctype>

namespace lumora::serve {
namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts matter: tolower is undefined for a negative char, which a header byte above
           // 127 can be.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isToken(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
}

}  // namespace

std::size_t requestHeadLength(std::string_view bytes) {
  auto end = bytes.find("\r\n\r\n");
  // The 4 counts the blank line's own bytes, so a complete head is never shorter than 4 and 0 is
  // free to mean "not yet".
  return end == std::string_view::npos ? 0 : end + 4;
}

std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must exist: in "a%4" i is 1 and 1 + 2 reaches the size 3, so it is refused,
    // while "a%41" passes.
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

std::optional<RequestHead> parseRequestHead(std::string_view head) {
  auto lineEnd = head.find("\r\n");
  if (lineEnd == std::string_view::npos) return std::nullopt;
  std::string_view line = head.substr(0, lineEnd);
  auto sp1 = line.find(' ');
  // Searching from the right leaves extra spaces inside the target, where the check below refuses
  // them. With a single space sp2 equals sp1.
  auto sp2 = line.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1) return std::nullopt;
  std::string_view method = line.substr(0, sp1), target = line.substr(sp1 + 1, sp2 - sp1 - 1),
                   version = line.substr(sp2 + 1);
  if (!isToken(method) || target.empty() || target.front() != '/' || target.find(' ') != std::string_view::npos)
    return std::nullopt;
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return std::nullopt;

  RequestHead r;
  r.method = std::string(method);
  // The query is cut off before decoding, so an escaped "%3F" stays part of the path.
  auto decoded = percentDecode(target.substr(0, target.find('?')));
  if (!decoded) return std::nullopt;
  r.path = std::move(*decoded);
  r.keepAlive = version == "HTTP/1.1";

  std::size_t at = lineEnd + 2;
  while (at < head.size()) {
    auto end = head.find("\r\n", at);
    if (end == std::string_view::npos || end == at) break;  // the blank line ends the head
    std::string_view field = head.substr(at, end - at);
    at = end + 2;
    auto colon = field.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string_view name = field.substr(0, colon), value = trim(field.substr(colon + 1));
    // Once set, the flag stays set: a later "Content-Length: 0" cannot clear it.
    if (equalsNoCase(name, "Content-Length")) r.announcesBody = r.announcesBody || value != "0";
    else if (equalsNoCase(name, "Transfer-Encoding")) r.announcesBody = true;
    else if (equalsNoCase(name, "Connection")) {
      if (equalsNoCase(value, "close")) r.keepAlive = false;
      else if (equalsNoCase(value, "keep-alive")) r.keepAlive = true;
    }
  }
  return r;
}

}  // namespace lumora::serve
