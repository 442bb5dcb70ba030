// Folder searches and file attributes in the system's shape.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win/codepage.h"
#include "platform/win/file.h"
#include "platform/win/handles_internal.h"
#include "platform/win/sync.h"

namespace {

using namespace win::detail;

class SearchObj : public KObject {
 public:
  bool IsSignalled() override { return false; }
  std::string folder;
  std::vector<std::string> names;
  size_t next = 0;
};

DWORD Attributes(const std::string& path, const std::string& name, const struct stat& st) {
  DWORD a = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  if (::access(path.c_str(), W_OK) != 0) a |= FILE_ATTRIBUTE_READONLY;
  if (!name.empty() && name[0] == '.') a |= FILE_ATTRIBUTE_HIDDEN;
  return a;
}

// Fills data from the next entry that still exists; false when none is left.
bool Fill(SearchObj& s, WIN32_FIND_DATA* data) {
  while (s.next < s.names.size()) {
    const std::string& name = s.names[s.next++];
    std::string path = s.folder + "/" + name;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) continue;  // removed since the listing
    *data = WIN32_FIND_DATA{};
    data->dwFileAttributes = Attributes(path, name, st);
    std::uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    std::uint64_t t = (static_cast<std::uint64_t>(st.st_mtim.tv_sec) + 11644473600ull) * 10000000ull +
                      static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 100;
    data->ftLastWriteTime.dwLowDateTime = static_cast<DWORD>(t & 0xFFFFFFFFu);
    data->ftLastWriteTime.dwHighDateTime = static_cast<DWORD>(t >> 32);
    std::memcpy(data->cFileName, name.c_str(), name.size() + 1);
    return true;
  }
  return false;
}

}  // namespace

DWORD GetFileAttributes(const char* path) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  std::string p = win::ResolvePath(path);
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  size_t slash = p.find_last_of('/');
  return Attributes(p, slash == std::string::npos ? p : p.substr(slash + 1), st);
}

BOOL PathFileExistsW(const char16_t* path) {
  if (!path) return FALSE;
  std::string narrow = win::Utf16ToUtf8(path);
  return !narrow.empty() && win::PathExists(narrow) ? TRUE : FALSE;
}

HANDLE FindFirstFile(const char* pathPattern, WIN32_FIND_DATA* data) {
  if (!pathPattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string norm = win::NormalizePath(pathPattern);
  size_t slash = norm.find_last_of('/');
  auto obj = std::make_shared<SearchObj>();
  std::string pattern = slash == std::string::npos ? norm : norm.substr(slash + 1);
  obj->folder = win::ResolvePath(slash == std::string::npos ? "." : (slash == 0 ? "/" : norm.substr(0, slash)));
  for (auto& name : win::ListFolder(obj->folder, pattern)) {
    if (name.size() < sizeof data->cFileName) obj->names.push_back(std::move(name));
  }
  if (!Fill(*obj, data)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return AddHandle(obj);
}

BOOL FindNextFile(HANDLE search, WIN32_FIND_DATA* data) {
  auto s = FindHandleAs<SearchObj>(search);
  if (!s || !data) {
    SetLastError(s ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!Fill(*s, data)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

BOOL FindClose(HANDLE search) {
  if (!FindHandleAs<SearchObj>(search)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return CloseHandle(search);
}
