/*
 * Decides from the text of a URL alone, with no name lookup, whether its host is this machine. The
 * text is lowered, the scheme cut off, and the authority split into host and port; a malformed
 * bracket or port ends in false. The host left over must be one of two fixed names or a dotted
 * address starting with 127.
 */
#include "platform/http/loopback_url.h"

#include <cctype>
#include <string>

bool IsLoopbackUrl(std::string_view url) {
  std::string text(url);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string rest;
  if (text.rfind("http://", 0) == 0) {
    rest = text.substr(7);
  } else if (text.rfind("https://", 0) == 0) {
    rest = text.substr(8);
  } else {
    return false;
  }
  const std::string authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string::npos) return false;
  std::string host = authority;
  std::string port;
  if (!host.empty() && host[0] == '[') {
    const size_t close = host.find(']');
    if (close == std::string::npos) return false;
    port = host.substr(close + 1);
    host = host.substr(0, close + 1);
  } else if (const size_t colon = host.find(':'); colon != std::string::npos) {
    port = host.substr(colon);
    host = host.substr(0, colon);
  }
  if (!port.empty()) {
    if (port[0] != ':' || port.size() == 1) return false;
    for (size_t i = 1; i < port.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(port[i]))) return false;
    }
  }
  if (host == "localhost" || host == "[::1]") return true;
  // 127.a.b.c with four decimal parts of at most three digits, each below 256.
  if (host.rfind("127.", 0) != 0) return false;
  int parts = 0;
  size_t start = 0;
  // The bound includes host.size() so that a trailing dot yields an empty last part and is
  // refused; without one, start ends one past the size.
  while (start <= host.size()) {
    size_t dot = host.find('.', start);
    if (dot == std::string::npos) dot = host.size();
    const std::string part = host.substr(start, dot - start);
    if (part.empty() || part.size() > 3) return false;
    for (char c : part) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    if (std::stoi(part) > 255) return false;
    ++parts;
    start = dot + 1;
  }
  return parts == 4;
}
