// Module loading over dlopen, with the "X.dll" <-> "libX.so" and "X.exe" <-> "X" name mapping.
#include "platform/win/module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstring>

#include "platform/win/file.h"
#include "platform/win/file_internal.h"

namespace win {
namespace {

// Splits "folder/name" (either separator) into the folder part with its separator and the name.
void SplitName(const std::string& path, std::string* folder, std::string* name) {
  size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) {
    folder->clear();
    *name = path;
  } else {
    *folder = path.substr(0, slash + 1);
    *name = path.substr(slash + 1);
  }
}

bool EndsWithIgnoreCase(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && EqualsIgnoreCase(s.substr(s.size() - suffix.size()), suffix);
}

void* MainProgramHandle() {
  static void* h = ::dlopen(nullptr, RTLD_NOW);
  return h;
}

// The file path of a loaded library handle, empty for the main program.
std::string HandlePath(void* handle) {
  struct link_map* lm = nullptr;
  if (handle == MainProgramHandle()) return {};
  if (::dlinfo(handle, RTLD_DI_LINKMAP, &lm) != 0 || lm == nullptr || lm->l_name == nullptr) return {};
  return lm->l_name;
}

}  // namespace

std::string DllNameToFile(const std::string& systemName) {
  std::string folder, name;
  SplitName(systemName, &folder, &name);
  if (name.size() > 4 && EndsWithIgnoreCase(name, ".dll")) {
    return folder + "lib" + name.substr(0, name.size() - 4) + ".so";
  }
  return systemName;
}

std::string FileNameToDll(const std::string& fileName) {
  std::string folder, name;
  SplitName(fileName, &folder, &name);
  if (name.size() > 6 && name.compare(0, 3, "lib") == 0 && name.compare(name.size() - 3, 3, ".so") == 0) {
    return folder + name.substr(3, name.size() - 6) + ".dll";
  }
  return fileName;
}

std::string ExeNameToFile(const std::string& systemName) {
  std::string folder, name;
  SplitName(systemName, &folder, &name);
  if (name.size() > 4 && EndsWithIgnoreCase(name, ".exe")) return folder + name.substr(0, name.size() - 4);
  return systemName;
}

std::string FileNameToExe(const std::string& fileName) {
  std::string folder, name;
  SplitName(fileName, &folder, &name);
  if (!name.empty() && name.find('.') == std::string::npos) return fileName + ".exe";
  return fileName;
}

std::string ProgramPath() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

std::string ProgramFolder() {
  std::string p = ProgramPath();
  size_t slash = p.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : p.substr(0, slash);
}

}  // namespace win

HMODULE LoadLibrary(const char* path) { return LoadLibraryEx(path, nullptr, 0); }

HMODULE LoadLibraryEx(const char* path, HANDLE /*reserved*/, DWORD /*flags*/) {
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string file = win::NormalizePath(win::DllNameToFile(path));
  std::string resolved;
  if (file.find('/') == std::string::npos) {
    // A bare name: the program folder first (as the system searches the program's folder
    // first), then the dynamic linker's own search.
    std::string local = win::ResolvePath(win::ProgramFolder() + "/" + file);
    resolved = win::IsRegularFile(local) ? local : file;
  } else {
    resolved = win::ResolvePath(file);
  }
  void* h = ::dlopen(resolved.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(h);
}

BOOL FreeLibrary(HMODULE module) {
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (::dlclose(reinterpret_cast<void*>(module)) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

void* GetProcAddress(HMODULE module, const char* name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  void* h = module ? reinterpret_cast<void*>(module) : win::MainProgramHandle();
  ::dlerror();
  void* sym = ::dlsym(h, name);
  if (!sym) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return sym;
}

std::string GetModuleFilePath(HMODULE module) {
  void* h = module ? reinterpret_cast<void*>(module) : win::MainProgramHandle();
  std::string p = win::HandlePath(h);
  return p.empty() ? win::ProgramPath() : p;
}

DWORD GetModuleFileName(HMODULE module, char* buffer, DWORD size) {
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  void* h = module ? reinterpret_cast<void*>(module) : win::MainProgramHandle();
  std::string p = win::HandlePath(h);
  std::string sys = p.empty() ? win::FileNameToExe(win::ProgramPath()) : win::FileNameToDll(p);
  if (sys.size() + 1 > size) {
    std::memcpy(buffer, sys.data(), size - 1);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buffer, sys.c_str(), sys.size() + 1);
  return static_cast<DWORD>(sys.size());
}

HMODULE GetModuleHandle(const char* name) {
  if (!name) return reinterpret_cast<HMODULE>(win::MainProgramHandle());
  std::string file = win::NormalizePath(win::DllNameToFile(name));
  void* h = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!h && file.find('/') == std::string::npos) {
    // A bare name matches a loaded library of that file name in any folder.
    struct Search {
      std::string want;
      std::string found;
    } s{file, {}};
    ::dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* data) -> int {
          auto* s = static_cast<Search*>(data);
          if (!info->dlpi_name) return 0;
          const char* base = std::strrchr(info->dlpi_name, '/');
          base = base ? base + 1 : info->dlpi_name;
          if (win::EqualsIgnoreCase(base, s->want)) {
            s->found = info->dlpi_name;
            return 1;
          }
          return 0;
        },
        &s);
    if (!s.found.empty()) h = ::dlopen(s.found.c_str(), RTLD_NOW | RTLD_NOLOAD);
  }
  if (!h) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  ::dlclose(h);  // the module handle does not hold a reference, as on the system
  return reinterpret_cast<HMODULE>(h);
}

HMODULE GetModuleHandleFromAddress(const void* address) {
  Dl_info info;
  struct link_map* lm = nullptr;
  if (!address || ::dladdr1(address, &info, reinterpret_cast<void**>(&lm), RTLD_DL_LINKMAP) == 0 || !lm) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (!lm->l_name || !*lm->l_name) return reinterpret_cast<HMODULE>(win::MainProgramHandle());
  void* h = ::dlopen(lm->l_name, RTLD_NOW | RTLD_NOLOAD);
  if (!h) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  ::dlclose(h);
  return reinterpret_cast<HMODULE>(h);
}
