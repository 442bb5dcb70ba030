// Cursors read from cursor files (".cur": the icon directory format, type 2). As with the stock
// cursors the layer draws nothing: a file that is a cursor becomes a handle a window class keeps.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/base/mutex.h"
#include "platform/win/file.h"
#include "platform/win/window.h"

namespace {

std::uint32_t Le(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

struct FileCursors {
  vek::Mutex mu;
  // One handle per file for the whole process (a handle stands for the file's picture).
  std::map<std::string, std::unique_ptr<char>> handles GUARDED_BY(mu);
};

FileCursors& Cursors() {
  static FileCursors* cursors = new FileCursors;
  return *cursors;
}

}  // namespace

namespace win {

bool IsCursorFile(const std::string& bytes) {
  if (bytes.size() < 6 || Le(bytes, 0, 2) != 0 || Le(bytes, 2, 2) != 2) return false;
  const std::uint32_t count = Le(bytes, 4, 2);
  const std::uint64_t directoryEnd = 6 + 16ull * count;
  if (count == 0 || directoryEnd > bytes.size()) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * static_cast<std::size_t>(i);
    const std::uint64_t size = Le(bytes, entry + 8, 4);
    const std::uint64_t offset = Le(bytes, entry + 12, 4);
    if (size == 0 || offset < directoryEnd || offset + size > bytes.size()) return false;
  }
  return true;
}

}  // namespace win

HCURSOR LoadCursorFromFile(const char* path) {
  if (path == nullptr) return nullptr;
  std::string bytes;
  if (!win::ReadFileBytes(path, &bytes) || !win::IsCursorFile(bytes)) return nullptr;
  FileCursors& cursors = Cursors();
  vek::MutexLock lock(cursors.mu);
  std::unique_ptr<char>& handle = cursors.handles[win::ResolvePath(path)];
  if (!handle) handle = std::make_unique<char>();
  return reinterpret_cast<HCURSOR>(handle.get());
}
