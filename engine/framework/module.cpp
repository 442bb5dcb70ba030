#include "engine/framework/module.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cassert>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/win/module.h"

namespace scom {
namespace {

// Walks that must cover the whole ring (a detaching module forgetting its holders) stop here
// even on a damaged ring.
constexpr int k_ring_safety_steps = 1 << 16;

// A module object only to learn where the header sits inside one.
struct layout_probe final : i_shdll_mod {
  const char* name() override { return ""; }
  const char* ns_name() override { return ""; }
  void set_next(i_shdll_mod*) override {}
  i_shdll_mod* next() override { return this; }
  void set_prev(i_shdll_mod*) override {}
  i_shdll_mod* prev() override { return this; }
  void* query_if(const char*, bool) override { return nullptr; }
  bool set_handle(HMODULE) override { return false; }
  bool detach() override { return true; }
  bool add_holder(i_shdll_mod*, void**) override { return true; }
  bool remove_holder(i_shdll_mod*, void**) override { return true; }
};

// Reads n bytes of this process's memory at address; false (no fault) when they are not mapped.
bool safe_read(std::uintptr_t address, void* out, std::size_t n) {
  iovec local{out, n};
  iovec remote{reinterpret_cast<void*>(address), n};
  ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
  if (got == static_cast<ssize_t>(n)) return true;
  if (got >= 0 || (errno != ENOSYS && errno != EPERM)) return false;
  // Where the call is not allowed, a pipe does the same: write() reports EFAULT instead of
  // faulting on an unmapped source.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  bool ok = write(fds[1], reinterpret_cast<const void*>(address), n) == static_cast<ssize_t>(n) &&
            read(fds[0], out, n) == static_cast<ssize_t>(n);
  close(fds[0]);
  close(fds[1]);
  return ok;
}

// Whole text as a hexadecimal number; 0 for anything else.
std::uintptr_t parse_hex(const std::string& text) {
  if (text.empty() || text.size() > 16) return 0;
  std::uintptr_t v = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return 0;
    v = (v << 4) | static_cast<std::uintptr_t>(d);
  }
  return v;
}

std::string read_var(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::string();
  return std::string(v, strnlen(v, 255));
}

void write_address(const std::string& var, const void* address) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%016" PRIXPTR, reinterpret_cast<std::uintptr_t>(address));
  setenv(var.c_str(), buf, 1);
}

// The file name matches a module name when, after the libX.so -> X.dll mapping, it is the name,
// optionally followed by the letter d (a debug build), then nothing, ".dll" (any case) or ".so".
// The path as given matches exactly too (the name a wrapper module carries).
bool name_matches_file(const char* module_name, const std::string& path) {
  if (!module_name || !*module_name) return false;
  if (path == module_name) return true;
  std::size_t cut = path.find_last_of("/\\");
  std::string file = win::FileNameToDll(cut == std::string::npos ? path : path.substr(cut + 1));
  std::size_t n = std::strlen(module_name);
  if (file.compare(0, n, module_name) != 0) return false;
  auto is_end = [](const std::string& rest) {
    return rest.empty() || strcasecmp(rest.c_str(), ".dll") == 0 || rest == ".so";
  };
  std::string rest = file.substr(n);
  return is_end(rest) || (!rest.empty() && rest[0] == 'd' && is_end(rest.substr(1)));
}

}  // namespace

// ---- module object ---------------------------------------------------------------------------

i_shdll_mod::i_shdll_mod() : header_{k_ring_magic, k_ring_layout, 0, this} {}

i_shdll_mod::~i_shdll_mod() {
  // A stale address in the variable must not pass the check once this object is gone.
  *reinterpret_cast<volatile std::uint64_t*>(&header_.magic) = 0;
  *reinterpret_cast<const void* volatile*>(&header_.self) = nullptr;
}

bool is_live_module(std::uintptr_t address) {
  if (!address || address % alignof(void*) != 0) return false;
  static const std::size_t offset = [] {
    layout_probe probe;
    i_shdll_mod* p = &probe;
    return static_cast<std::size_t>(reinterpret_cast<const char*>(&p->header_) - reinterpret_cast<const char*>(p));
  }();
  unsigned char bytes[64];
  std::size_t n = offset + sizeof(ring_header);
  if (n > sizeof bytes || !safe_read(address, bytes, n)) return false;
  ring_header h;
  std::memcpy(&h, bytes + offset, sizeof h);
  return h.magic == k_ring_magic && h.version == k_ring_layout &&
         reinterpret_cast<std::uintptr_t>(h.self) == address;
}

shdll_mod_base::shdll_mod_base() : prev_(this), next_(this) {}

shdll_mod_base::~shdll_mod_base() {
  detach();
  unpublish();
  std::set<shdll_mod_base*> wrappers;
  wrappers.swap(wrappers_);
  for (shdll_mod_base* w : wrappers) delete w;
  if (detail::module_slot() == this) detail::module_slot() = nullptr;
}

void* shdll_mod_base::query_if(const char* name, bool as_export) {
  if (!name) return handle_;
  if (as_export && handle_) {
    if (void* f = GetProcAddress(handle_, name)) return f;
  }
  auto it = ifs_.find(name);
  return it == ifs_.end() ? nullptr : it->second;
}

bool shdll_mod_base::set_handle(HMODULE handle) {
  if (handle_) return false;
  handle_ = handle;
  return true;
}

bool shdll_mod_base::add_holder(i_shdll_mod* module, void** holder) {
  vek::MutexLock g(holders_lock_);
  for (const holder_entry& e : holders_)
    if (e.module == module && e.holder == holder) return true;
  holders_.push_back({module, holder});
  return true;
}

bool shdll_mod_base::remove_holder(i_shdll_mod* module, void** holder) {
  vek::MutexLock g(holders_lock_);
  std::erase_if(holders_, [&](const holder_entry& e) { return e.module == module && (!holder || e.holder == holder); });
  return true;
}

std::size_t shdll_mod_base::holder_count() {
  vek::MutexLock g(holders_lock_);
  return holders_.size();
}

bool shdll_mod_base::detach() {
  if (!initialised_) return true;
  // Every module forgets the holders this module registered with it.
  i_shdll_mod* m = this;
  for (int steps = 0; m && steps < k_ring_safety_steps; ++steps) {
    m->remove_holder(this, nullptr);
    m = m->prev();
    if (m == this) break;
  }
  // The ring is doubly linked: unlinking across a neighbour that does not point back would tie
  // the ring past a module that left it.
  assert(next_->prev() == this && prev_->next() == this);
  next_->set_prev(prev_);
  prev_->set_next(next_);
  prev_ = next_ = this;
  {
    vek::MutexLock g(holders_lock_);
    for (const holder_entry& e : holders_)
      if (e.holder) *e.holder = nullptr;
    holders_.clear();
  }
  handle_ = nullptr;
  initialised_ = false;
  return true;
}

void shdll_mod_base::unpublish() {
  std::string var = registry_var_name(ns_.empty() ? "sr" : ns_.c_str());
  std::string value = read_var(var);
  if (!value.empty() && parse_hex(value) == reinterpret_cast<std::uintptr_t>(static_cast<i_shdll_mod*>(this)))
    setenv(var.c_str(), "0", 1);
}

void shdll_mod_base::init(HMODULE handle, const char* name, const char* ns, i_shdll_mod* host) {
  if (handle) handle_ = handle;
  if (initialised_) {
    assert(next_->prev() == this && prev_->next() == this);
    next_->set_prev(prev_);
    prev_->set_next(next_);
    prev_ = next_ = this;
  }
  if (ns) ns_ = ns;
  if (name) name_ = name;
  if (host && host != this) {
    prev_ = host;
    next_ = host->next();
    next_->set_prev(this);
    host->set_next(this);
  }
  initialised_ = true;
}

void shdll_mod_base::add_if(const char* name, void* ptr, int kind) {
  if (!name || !ptr) return;
  ifs_.emplace(name, ptr);
}

int shdll_mod_base::remove_if_ptr(const void* ptr) {
  if (!ptr) return 0;
  return static_cast<int>(std::erase_if(ifs_, [ptr](const auto& entry) { return entry.second == ptr; }));
}

void shdll_mod_base::add_wrapper(shdll_mod_base* wrapper) {
  if (wrapper) wrappers_.insert(wrapper);
}

bool shdll_mod_base::remove_wrapper(shdll_mod_base* wrapper) { return wrappers_.erase(wrapper) > 0; }

shdll_mod_base* shdll_mod_base::find_wrapper(i_shdll_mod* module) {
  for (shdll_mod_base* w : wrappers_)
    if (static_cast<i_shdll_mod*>(w) == module) return w;
  return nullptr;
}

// ---- the library's module object and the registry variable ------------------------------------

std::string registry_var_name(const char* ns) {
  return std::string("SHDLL_MOD_ENV_NAME.") + (ns ? ns : "") + std::to_string(getpid());
}

shdll_mod_base* this_module() { return detail::module_slot(); }

namespace detail {

const void* version_note_address();  // keeps the version note in every library

shdll_mod_base*& module_slot() {
  static shdll_mod_base* slot = nullptr;
  return slot;
}

void join_ring(shdll_mod_base* self, HMODULE handle, const char* name, i_shdll_mod* host, const char* ns) {
  (void)version_note_address();
  const char* space = ns && *ns ? ns : "sr";
  std::string var = registry_var_name(space);
  std::string value = read_var(var);
  if (value.empty()) {
    write_address(var, static_cast<i_shdll_mod*>(self));
  } else if (!host) {
    // Only a checked, live module object of this process becomes the host; anything else
    // (garbage text, "0", an unmapped or foreign address) counts as no ring.
    std::uintptr_t address = parse_hex(value);
    if (address && is_live_module(address))
      host = reinterpret_cast<i_shdll_mod*>(address);
    else
      write_address(var, static_cast<i_shdll_mod*>(self));
  }
  self->init(handle, name, space, host);
}

}  // namespace detail

shdll_mod_base* main_module() { return get_module<module_of_main>(nullptr, "main", nullptr, "sr"); }

// ---- lookups -----------------------------------------------------------------------------------

void** module_foundry(void** cell, const char* module_name) {
  if (!*cell && this_module()) acquire_if_by_name(k_foundry_name, cell, this_module(), module_name);
  return cell;
}

void* acquire_if_by_name(const char* name, void** holder, i_shdll_mod* start, const char* module_name) {
  if (!name || !start) return nullptr;
  i_shdll_mod* m = start;
  void* found = nullptr;
  if (module_name && *module_name) {
    int steps = 0;
    while (std::strcmp(m->name(), module_name) != 0) {
      m = m->prev();
      if (!m || ++steps > k_ring_max_steps) return nullptr;
    }
    found = m->query_if(name, false);
  } else {
    for (int steps = 0;; ++steps) {
      found = m->query_if(name, false);
      if (found || steps >= k_ring_max_steps) break;
      m = m->prev();
      if (!m || m == start) break;
    }
  }
  if (!found) return nullptr;
  if (holder) {
    *holder = found;
    m->add_holder(start, holder);
  }
  return found;
}

i_shdll_mod* find_module_by_handle(i_shdll_mod* start, HMODULE handle) {
  if (!start || !handle) return nullptr;
  i_shdll_mod* m = start;
  for (int steps = 0; steps <= k_ring_max_steps; ++steps) {
    if (m->query_if(nullptr, false) == handle) return m;
    m = m->prev();
    if (!m || m == start) return nullptr;
  }
  return nullptr;
}

bool module_table_erase(shdll_mod_base* host, shdll_mod_base** wrapper) {
  if (!host || !wrapper || !*wrapper) return false;
  host->remove_wrapper(*wrapper);
  delete *wrapper;
  *wrapper = nullptr;
  return true;
}

std::string error_text(DWORD code) {
  return "scom: Load module failed, err = " + std::to_string(code);
}

void* proc_address(sp::lib_loader* record, const char* name) {
  if (!record || !record->handle_ || !name) return nullptr;
  SetLastError(ERROR_SUCCESS);
  void* f = GetProcAddress(record->handle_, name);
  if (!f) {
    DWORD e = GetLastError();
    if (e != ERROR_SUCCESS) record->error_ = error_text(e);
  }
  return f;
}

}  // namespace scom

// ---- library records ------------------------------------------------------------------------------

namespace sp {

lib_loader::~lib_loader() { unload(); }

void lib_loader::attach(HMODULE handle) {
  unload();
  handle_ = handle;
  state_ = handle ? attached : empty;
}

void* lib_loader::get_proc(const char* name) { return scom::proc_address(this, name); }

bool lib_loader::unload() {
  if (state_ > loaded) {
    scom::shdll_mod_base* host = scom::this_module();
    scom::i_shdll_mod* m = scom::find_module_by_handle(host, handle_);
    if (m) {
      scom::shdll_mod_base* wrapper = state_ == wrapped && host ? host->find_wrapper(m) : nullptr;
      m->detach();
      if (wrapper) scom::module_table_erase(host, &wrapper);
    }
    state_ = loaded;
  }
  if (state_ == loaded) {
    SetLastError(ERROR_SUCCESS);
    if (!FreeLibrary(handle_)) {
      DWORD e = GetLastError();
      if (e != ERROR_SUCCESS) {
        error_ = scom::error_text(e);
        return false;
      }
    }
  }
  handle_ = nullptr;
  state_ = empty;
  return true;
}

}  // namespace sp

bool load_module_dll(sp::lib_loader* record, const char* path) {
  if (!record) return false;
  if (!record->unload()) return false;
  if (!path || !*path) return false;
  scom::shdll_mod_base* host = scom::this_module() ? scom::this_module() : scom::main_module();
  SetLastError(ERROR_SUCCESS);
  HMODULE h = LoadLibrary(path);
  if (!h) {
    DWORD e = GetLastError();
    if (e != ERROR_SUCCESS) record->error_ = scom::error_text(e);
    return false;
  }
  record->handle_ = h;
  record->state_ = sp::lib_loader::loaded;
  if (scom::find_module_by_handle(host, h)) return true;
  record->state_ = sp::lib_loader::joined;
  if (auto get_mod = reinterpret_cast<scom::shdll_get_mod_fn>(GetProcAddress(h, "shdll_get_mod"))) {
    get_mod(host, h);
    return true;
  }
  record->error_.clear();
  std::string file(path);
  scom::i_shdll_mod* m = host;
  for (int steps = 0; m && steps <= scom::k_ring_max_steps; ++steps) {
    if (scom::name_matches_file(m->name(), file)) {
      m->set_handle(h);
      return true;
    }
    m = m->prev();
    if (m == host) break;
  }
  record->state_ = sp::lib_loader::wrapped;
  auto* wrapper = new scom::shdll_mod<scom::module_of_unknown>();
  wrapper->init(h, path, host->ns_name(), host);
  host->add_wrapper(wrapper);
  return true;
}

bool unload_module_dll(sp::lib_loader* record) { return record && record->unload(); }

void* get_proc(sp::lib_loader* record, const char* name) { return scom::proc_address(record, name); }
