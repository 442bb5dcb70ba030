#pragma once
// The info file a cross-process window publishes beside its socket: the owner's process and
// thread, the publication's nonce and the window's class and title (hex), one a line after the
// "VEKWIN1" line. Every process that looks a window up by title reads such files. Internal to
// platform/win (ipc_socket.cpp); plain text handling, so a fuzz target builds it alone.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win/types.h"

namespace win::detail::ipc {

// An info file is read up to this size.
constexpr std::size_t kMaxInfoSize = 1 << 16;

struct Info {
  DWORD pid = 0;
  DWORD tid = 0;
  std::uint64_t nonce = 0;
  std::string className;
  std::string title;
};

// Lower-case hex of the bytes.
std::string Hex(const std::string& s);
// The file's text of the info.
std::string InfoText(const Info& info);
// Reads a file's text into *info; false when it is not six lines of the form InfoText writes.
bool ParseInfoText(const std::string& text, Info* info);

}  // namespace win::detail::ipc
