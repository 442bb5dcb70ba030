#pragma once
// The loader of one library that an engine component binds at run time (the neural library, the
// quality and voice-activity libraries, ...): a binding class derives from su_lib, names the file
// at construction and binds its entry points by name in bind_procs, which load and attach call.
//
// su_lib<dll_loader<loader_win32>, char>: the loader part keeps the module handle, the file name
// of the last load, a load count, the last system error (0 after a successful load or free) and
// whether the handle was attached from outside (then it is never freed here). The record of a
// library that a host loads into the module ring is sp::lib_loader (module.h); this loader does
// not join the ring.
#include <string>

#include "platform/win/module.h"
#include "platform/win/types.h"

namespace sp {

// The system's library calls.
struct loader_win32 {
  static HMODULE load(const char* path) { return LoadLibrary(path); }
  static bool free(HMODULE module) { return FreeLibrary(module) != FALSE; }
  static void* proc(HMODULE module, const char* name) { return GetProcAddress(module, name); }
  static DWORD last_error() { return GetLastError(); }
  static void clear_error() { SetLastError(ERROR_SUCCESS); }
};

// The loader part: state of one library over the system calls of Os.
template <class Os>
class dll_loader {
 public:
  using os = Os;

  HMODULE module() const { return module_; }
  const std::string& loaded_name() const { return loaded_name_; }
  int load_count() const { return load_count_; }
  DWORD last_error() const { return last_error_; }
  bool attached() const { return attached_; }

  // The export of that name, or null (also when nothing is loaded or the name is null).
  void* get_proc(const char* name) const {
    if (!module_ || !name) return nullptr;
    return Os::proc(module_, name);
  }

 protected:
  HMODULE module_ = nullptr;
  std::string loaded_name_;
  int load_count_ = 0;
  DWORD last_error_ = 0;
  bool attached_ = false;
};

template <class Loader, class Char = char>
class su_lib : public Loader {
 public:
  using os = typename Loader::os;

  explicit su_lib(const Char* file_name = nullptr) {
    if (file_name) file_name_ = file_name;
  }
  su_lib(const su_lib&) = delete;
  su_lib& operator=(const su_lib&) = delete;

  // Takes a handle loaded elsewhere (attached: never freed here): the bind result, or -1 for a
  // null handle.
  virtual int attach(HMODULE module, bool attached) {
    unload();
    this->module_ = module;
    this->attached_ = attached;
    return module ? bind_procs() : -1;
  }

  // Loads the file (a given name replaces the configured one): the bind result, or -1 when the
  // library does not load (the system error is kept).
  virtual int load(const Char* file_name) {
    unload();
    if (file_name) file_name_ = file_name;
    os::clear_error();
    HMODULE module = os::load(file_name_.c_str());
    if (!module) {
      this->last_error_ = os::last_error();
      return -1;
    }
    this->last_error_ = 0;
    ++this->load_count_;
    this->module_ = module;
    this->loaded_name_ = file_name_;
    this->attached_ = false;
    return bind_procs();
  }

  // Frees a held library: 0, or the system error of a failed free. The handle is forgotten
  // either way; an attached handle is only forgotten.
  virtual int unload() {
    if (this->module_ && !this->attached_) {
      os::clear_error();
      if (os::free(this->module_)) {
        this->last_error_ = 0;
        --this->load_count_;
      } else {
        this->last_error_ = os::last_error();
      }
    }
    this->module_ = nullptr;
    this->attached_ = false;
    return static_cast<int>(this->last_error_);
  }

  virtual ~su_lib() {
    if (!this->attached_) unload();
  }

  virtual int bind_procs() = 0;

  const std::basic_string<Char>& file_name() const { return file_name_; }

 private:
  std::basic_string<Char> file_name_;
};

}  // namespace sp
