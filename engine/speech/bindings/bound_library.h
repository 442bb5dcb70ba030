#pragma once
// How the speech module binds a library it loads at run time (the neural, quality and
// voice-activity libraries): a binding class derives from library_binding, names its file and its
// entry points in a fixed order, and the process holds one binding per class,
// bound_library<T>::instance(), made on first use from any evaluation thread (once, also when two
// threads come together) and kept until the process ends, when the library is unloaded.
//
// Making the binding: the file is looked for in the engine's bin folder (the path configuration
// "srconf" of the module ring, or the module's own when no module publishes one), joined to the
// file name with a backslash; the binding's processor test runs (before_load); the file is loaded
// and every entry point bound by name, in order. An entry point that is not found is logged at
// the warning level as "load proc %s failed." and stays null; binding goes on. Whether the file
// loaded is fixed at creation: a binding whose file did not load stays unloaded.
#include <mutex>
#include <string>
#include <vector>

#include "engine/framework/su_lib.h"

namespace cfg {
class srconf_i;
}

namespace sp {

// The engine's path configuration: the one the module ring publishes as "srconf", else this
// module's own (published then).
cfg::srconf_i* srconf_acquire();
// The engine's bin folder of that configuration.
std::string engine_bin_folder();

class library_binding : public su_lib<dll_loader<loader_win32>, char> {
 public:
  // file_name: the system name ("netcalc.dll"); names: the entry points in binding order.
  library_binding(const char* file_name, std::vector<const char*> names);
  ~library_binding() override;

  // Binds every entry point (warning for each one missing); always 0.
  int bind_procs() override;
  // Unloads the library and forgets every entry point.
  int unload() override;

  // Loads the file from folder (the processor test first), then runs the binding's set-up when it
  // loaded (after_load): loaded() tells whether it loaded.
  void open(const std::string& folder);

  bool loaded() const { return loaded_; }
  // The path the binding loads (the bare file name until open).
  const std::string& path() const { return path_; }
  void* entry(int index) const { return index >= 0 && index < static_cast<int>(procs_.size()) ? procs_[index] : nullptr; }
  const char* entry_name(int index) const { return names_[index]; }
  int entry_count() const { return static_cast<int>(names_.size()); }
  // Whether every entry point is bound.
  bool complete() const;

 protected:
  // Runs between joining the path and loading (a binding's processor test).
  virtual void before_load() {}
  // Runs once the file loaded and its entry points are bound (a library's own start-up), with
  // the folder it was loaded from.
  virtual void after_load(const std::string& folder) { (void)folder; }

 private:
  std::vector<const char*> names_;
  std::vector<void*> procs_;
  std::string path_;
  bool loaded_ = false;
};

// The process's binding of T, made on first use from the engine's bin folder.
template <class T>
class bound_library {
 public:
  static T& instance() {
    static T binding;
    static std::once_flag once;
    std::call_once(once, [] { binding.open(engine_bin_folder()); });
    return binding;
  }
};

}  // namespace sp
