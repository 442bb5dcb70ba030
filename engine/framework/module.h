#pragma once
// The module object of an engine library and the process-wide ring of module objects.
//
// Every engine library (the control module, each processing module, the resource manager and the
// engine interface itself) carries exactly one module object. All module objects of a process are
// linked into one ring; a module finds another module's service by asking the ring for an
// interface by name and caches the pointer in a holder variable, which the ring clears when the
// providing module leaves. The first module that comes up publishes its address in the process
// environment variable "SHDLL_MOD_ENV_NAME.<namespace><pid>", so that libraries which are not
// handed a host can still find the ring. The address read back from the variable is trusted only
// after the object it names has been checked (magic word, layout version, self pointer) with a
// read that cannot fault.
//
// Across libraries only the virtual operations of i_shdll_mod are used: each library has its own
// type information, so no dynamic_cast, typeid or exception crosses a library boundary.
//
// Threads: the ring's links, a module's name, handle and interfaces change only while a library
// joins or leaves the ring (its loading and unloading) and are read afterwards; the holders a
// module records are guarded by its holders lock, since lookups from any thread record them.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/base/mutex.h"
#include "platform/base/thread_annotations.h"
#include "platform/win/types.h"

namespace sp {
class lib_loader;
}
bool load_module_dll(sp::lib_loader* record, const char* path);
namespace scom {
void* proc_address(sp::lib_loader* record, const char* name);
}

namespace scom {

// Header every module object carries as its first data, checked before a published address is
// used as a host.
struct ring_header {
  std::uint64_t magic;
  std::uint32_t version;
  std::uint32_t reserved;
  const void* self;
};
constexpr std::uint64_t k_ring_magic = 0x474E4952444F4D53ull;  // "SMODRING"
constexpr std::uint32_t k_ring_layout = 1;

// Walks over the ring give up after this many steps.
constexpr int k_ring_max_steps = 256;

class i_shdll_mod {
 public:
  virtual const char* name() = 0;                                 // 0
  virtual const char* ns_name() = 0;                              // 1
  virtual void set_next(i_shdll_mod* m) = 0;                      // 2
  virtual i_shdll_mod* next() = 0;                                // 3
  virtual void set_prev(i_shdll_mod* m) = 0;                      // 4
  virtual i_shdll_mod* prev() = 0;                                // 5
  // Null name: the library handle. With as_export and a handle, an exported function of that
  // name first; otherwise the interface registered under the name, or null.
  virtual void* query_if(const char* name, bool as_export) = 0;  // 6
  virtual bool set_handle(HMODULE handle) = 0;                    // 7: false when one is stored
  virtual bool detach() = 0;                                      // 8
  virtual bool add_holder(i_shdll_mod* module, void** holder) = 0;     // 9
  virtual bool remove_holder(i_shdll_mod* module, void** holder) = 0;  // 10
  virtual ~i_shdll_mod();                                         // 11

 protected:
  i_shdll_mod();
  i_shdll_mod(const i_shdll_mod&) = delete;
  i_shdll_mod& operator=(const i_shdll_mod&) = delete;

 private:
  friend bool is_live_module(std::uintptr_t address);
  ring_header header_;
};

// True when address names a live module object of this process (checked without faulting).
bool is_live_module(std::uintptr_t address);

// Module tags: each names the library its module object stands for.
struct module_of_pexactl {
  static const char* name() { return "pexactl"; }
};
struct module_of_main {
  static const char* name() { return "main"; }
};
struct module_of_unknown {
  static const char* name() { return ""; }
};

// The module object. One per library (see get_module); a host also owns the wrappers it makes for
// libraries without a module object of their own.
class shdll_mod_base : public i_shdll_mod {
 public:
  shdll_mod_base();
  ~shdll_mod_base() override;

  const char* name() override { return name_.c_str(); }
  const char* ns_name() override { return ns_.c_str(); }
  void set_next(i_shdll_mod* m) override { next_ = m; }
  i_shdll_mod* next() override { return next_; }
  void set_prev(i_shdll_mod* m) override { prev_ = m; }
  i_shdll_mod* prev() override { return prev_; }
  void* query_if(const char* name, bool as_export) override;
  bool set_handle(HMODULE handle) override;
  bool detach() override;
  bool add_holder(i_shdll_mod* module, void** holder) override EXCLUDES(holders_lock_);
  bool remove_holder(i_shdll_mod* module, void** holder) override EXCLUDES(holders_lock_);
  // 12: writes "0" into the registry variable when it holds this module's address.
  virtual void unpublish();

  // Stores a non-null handle; leaves a ring it is in; takes namespace and name when given; links
  // itself right after host (when host is not itself); marks itself initialised.
  void init(HMODULE handle, const char* name, const char* ns, i_shdll_mod* host);
  // Registers ptr under name (kind 1 or 2); a null name or pointer is ignored, a name already
  // present keeps its first pointer.
  void add_if(const char* name, void* ptr, int kind);
  // Removes every entry whose interface is ptr; the number removed.
  int remove_if_ptr(const void* ptr);
  bool initialised() const { return initialised_; }

  // Wrappers this module owns as a host.
  void add_wrapper(shdll_mod_base* wrapper);
  bool remove_wrapper(shdll_mod_base* wrapper);
  shdll_mod_base* find_wrapper(i_shdll_mod* module);
  std::size_t holder_count() EXCLUDES(holders_lock_);

 private:
  struct holder_entry {
    i_shdll_mod* module;
    void** holder;
  };
  std::map<std::string, void*> ifs_;
  vek::Mutex holders_lock_;
  std::vector<holder_entry> holders_ GUARDED_BY(holders_lock_);
  std::string name_;
  std::string ns_;
  i_shdll_mod* prev_;
  i_shdll_mod* next_;
  HMODULE handle_ = nullptr;
  bool initialised_ = false;
  std::set<shdll_mod_base*> wrappers_;
};

template <class T>
class shdll_mod : public shdll_mod_base {
 public:
  using tag = T;
};

// Name of the registry variable for a namespace ("SHDLL_MOD_ENV_NAME." + ns + decimal pid).
std::string registry_var_name(const char* ns);

// This library's module object, or null before get_module made it.
shdll_mod_base* this_module();

namespace detail {
shdll_mod_base*& module_slot();
// Steps 2-5 of joining: registry variable, host choice, init.
void join_ring(shdll_mod_base* self, HMODULE handle, const char* name, i_shdll_mod* host, const char* ns);
}  // namespace detail

// The library's module object, made and joined to the ring on the first call (the arguments
// matter only then; a null namespace means "sr"). Destroyed at process exit or library unload.
template <class T>
shdll_mod_base* get_module(HMODULE handle, const char* name, i_shdll_mod* host, const char* ns) {
  if (shdll_mod_base* m = this_module()) return m;
  static shdll_mod<T> object;
  detail::module_slot() = &object;
  detail::join_ring(&object, handle, name, host, ns);
  return &object;
}

// The host's main module object: name "main", namespace "sr".
shdll_mod_base* main_module();

// Interface lookup over the ring. With a module name, walks prev from start to the module of
// exactly that name and asks only it; otherwise asks start and each prev in turn. Walks stop
// after 256 steps (and, without a module name, on return to start). On success the holder (when
// given) receives the pointer and the answering module records it for start.
void* acquire_if_by_name(const char* name, void** holder, i_shdll_mod* start, const char* module_name);

// The interface foundry ("shmod_if_foundry") of the module of that name, looked up from this
// library's module object into cell while cell is empty; answers cell (null inside when not found).
void** module_foundry(void** cell, const char* module_name);

// The ring module whose library handle is handle (walk along prev from start), or null.
i_shdll_mod* find_module_by_handle(i_shdll_mod* start, HMODULE handle);

// Removes a wrapper from the host's wrapper set, deletes it and nulls the pointer.
bool module_table_erase(shdll_mod_base* host, shdll_mod_base** wrapper);

// "scom: " + the system's text for a system error code, or "scom: Load module failed, err = N".
std::string error_text(DWORD code);

// Holder variable of interface type I in this library (I::if_name() gives the name).
template <class I>
void*& if_holder() {
  static void* holder = nullptr;
  return holder;
}

// Typed lookup: the holder of I, acquired from the ring (starting at this library's module)
// when it is empty.
template <class I>
I* acquire_if() {
  void*& h = if_holder<I>();
  if (!h && this_module()) acquire_if_by_name(I::if_name(), &h, this_module(), nullptr);
  return static_cast<I*>(h);
}

// Publishes a service: registers it in this library's module object (kind 1), then acquires
// the name into the holder from this module on, so the holder holds the ring's first object.
template <class I>
I* publish_if(I* object) {
  shdll_mod_base* self = this_module();
  if (!self) return nullptr;
  self->add_if(I::if_name(), object, 1);
  void*& h = if_holder<I>();
  acquire_if_by_name(I::if_name(), &h, self, nullptr);
  return static_cast<I*>(h);
}

// A single instance made on first use and destroyed at process exit or library unload.
template <class C>
struct singleton {
  static C& instance() {
    static C object;
    return object;
  }
};

// Interface foundry of a module, registered as "shmod_if_foundry".
class if_foundry {
 public:
  // With an output: a listed name gives its single instance (0), any other -1. With neither
  // name nor output: publishes every listed interface in this module.
  virtual int create(const char* name, void** out) = 0;
  // 0 for a listed name, -1 otherwise.
  virtual int supports(const char* name) = 0;

 protected:
  ~if_foundry() = default;
};

constexpr const char* k_foundry_name = "shmod_if_foundry";

// One entry of a foundry: interface I implemented by the singleton of C.
template <class I, class C>
struct if_singleton {
  using interface = I;
  using impl = C;
};

template <class... Entries>
class if_foundry_impl final : public if_foundry {
 public:
  int create(const char* name, void** out) override {
    (void)name;
    if (!out) {
      if (!name) (publish_entry<Entries>(), ...);
      return name ? -1 : 0;
    }
    bool found = false;
    (try_create<Entries>(name, out, &found), ...);
    return found ? 0 : -1;
  }
  int supports(const char* name) override {
    (void)name;  // unused when the list is empty
    bool found = false;
    ((found = found || (name && std::string(name) == Entries::interface::if_name())), ...);
    return found ? 0 : -1;
  }

 private:
  template <class E>
  static void publish_entry() {
    publish_if<typename E::interface>(&singleton<typename E::impl>::instance());
  }
  template <class E>
  static void try_create(const char* name, void** out, bool* found) {
    if (*found || !name || std::string(name) != E::interface::if_name()) return;
    *out = static_cast<typename E::interface*>(&singleton<typename E::impl>::instance());
    *found = true;
  }
};

// First step of a module's shdll_get_mod: makes the module object (namespace taken from the
// host), registers the foundry under "shmod_if_foundry" and publishes its listed interfaces.
template <class Tag, class Foundry>
shdll_mod_base* register_module_foundry(i_shdll_mod* host, HMODULE handle) {
  static Foundry foundry;
  shdll_mod_base* self = get_module<Tag>(handle, Tag::name(), host, host ? host->ns_name() : nullptr);
  self->add_if(k_foundry_name, static_cast<if_foundry*>(&foundry), 1);
  foundry.create(nullptr, nullptr);
  return self;
}

// Body of a module's exported shdll_get_mod (host, handle): joins the ring after the host on the
// first call; later calls return the same object and change nothing.
template <class Tag, class Foundry>
i_shdll_mod* module_get_mod(i_shdll_mod* host, HMODULE handle) {
  if (!this_module()) register_module_foundry<Tag, Foundry>(host, handle);
  return get_module<Tag>(nullptr, nullptr, nullptr, "sr");
}

// Signature of the export every module library offers.
using shdll_get_mod_fn = i_shdll_mod* (*)(i_shdll_mod* host, HMODULE handle);

}  // namespace scom

namespace sp {

// Record of a library a host loaded.
class lib_loader {
 public:
  // 0 empty; 1 attached to a handle it does not own; 2 loaded; 3 loaded and its module joined
  // the ring; 4 loaded and represented by a wrapper the host owns.
  enum { empty = 0, attached = 1, loaded = 2, joined = 3, wrapped = 4 };

  lib_loader() = default;
  lib_loader(const lib_loader&) = delete;
  lib_loader& operator=(const lib_loader&) = delete;
  ~lib_loader();

  void attach(HMODULE handle);
  // The library's export of that name, or null (the error text then tells why).
  void* get_proc(const char* name);
  // Leaves the ring (deleting a wrapper) and frees the library; false keeps handle and state
  // when the library cannot be freed.
  bool unload();

  int state() const { return state_; }
  HMODULE handle() const { return handle_; }
  const std::string& last_error() const { return error_; }

 private:
  friend bool ::load_module_dll(sp::lib_loader* record, const char* path);
  friend void* scom::proc_address(sp::lib_loader* record, const char* name);
  int state_ = empty;
  HMODULE handle_ = nullptr;
  std::string error_;
};

}  // namespace sp

// Loads a library into the ring of this library's module object (the host): a library with
// shdll_get_mod joins right after the host; one without it whose file name matches a ring
// module's name gives that module its handle; any other becomes a wrapper module owned by the
// host. False (with the system's error text in the record) when the library cannot be loaded.
bool load_module_dll(sp::lib_loader* record, const char* path);

// scom::proc_address (record, name): the exported function of a loaded library; a failure stores
// the system error text in the record.

// unload_module_dll (record): leaves the ring and frees the library as the record's unload does;
// false when there is no record or the library cannot be freed.
bool unload_module_dll(sp::lib_loader* record);
// get_proc (record, name): the record's export of that name (scom::proc_address).
void* get_proc(sp::lib_loader* record, const char* name);
