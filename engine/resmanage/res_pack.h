#pragma once
// Resource packages, their configurations and the package manager.
//
// A package is one named group of resources in one folder (typically one language). It reads its
// configuration unit, creates every listed resource through the bound loaders, loads them, makes
// its named interfaces and, when asked, runs a reload thread that replaces resources whose files
// change. The manager owns the packages, master package first.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/res/res_cfg.h"
#include "engine/resmanage/res_pack_if.h"
#include "platform/base/mutex.h"
#include "platform/win/worker_pool.h"

class sr_res_pack_mngr;

// Configuration of one package.
class res_pack_cfg {
 public:
  int open(cfgunit* unit);
  void set_name(const char* n) {
    if (n) name_ = n;
  }
  const char* name() const { return name_.c_str(); }
  void set_path(const char* p) { path_ = p ? p : ""; }
  const char* path() const { return path_.c_str(); }
  const char* description() const { return description_.c_str(); }
  const std::string& interfaces() const { return interfaces_; }
  bool skip() const { return skip_; }
  bool reload() const { return reload_; }
  cfgunit* unit() const { return unit_; }

 private:
  std::string name_, path_, description_, interfaces_;
  bool skip_ = false;
  cfgunit* unit_ = nullptr;
  bool reload_ = false;
};

// Configuration of the package manager.
class sr_pack_mngr_cfg {
 public:
  int open(cfgunit* unit, int mode);
  const char* res_path() const { return res_path_.c_str(); }
  void set_res_path(const char* p) { res_path_ = p ? p : ""; }
  int mode() const { return mode_; }
  void set_mode(int m) { mode_ = m; }
  const char* current() const { return current_.c_str(); }
  // The package the unit names the master (default_pack).
  const char* master() const { return master_.c_str(); }
  // The manager's own named interfaces.
  const std::string& interfaces() const { return interfaces_; }
  void set_current(const char* c) {
    if (c) current_ = c;
  }
  cfgunit* unit() const { return unit_; }
  void set_unit(cfgunit* u) { unit_ = u; }
  const char* name() const { return name_.c_str(); }
  bool modified() const { return modified_; }
  void set_modified(bool m) { modified_ = m; }

 private:
  std::string res_path_ = "resource";
  int mode_ = 0;
  std::string current_ = "custom";
  std::string master_, interfaces_;
  cfgunit* unit_ = nullptr;
  std::string name_;
  bool modified_ = false;
};

class sr_res_pack final : public sres::SRes_Pack {
 public:
  struct res_entry {
    sres::SRes_Resource* res = nullptr;
    std::int64_t mtime = 0;
    sres::sr_res_cfg cfg;
    void* intf = nullptr;
    bool loaded = false;
  };

  explicit sr_res_pack(sr_res_pack_mngr* owner) : owner_(owner) {}
  ~sr_res_pack() override;

  int load(void* cfg, sres::SRes_Pack_Mngr* mngr) override;
  int uninitialize() override;
  void* config() override { return &cfg_; }
  const void* config() const override { return &cfg_; }
  const char* name() const override { return cfg_.name(); }
  const char* path() const override { return cfg_.path(); }
  bool is_active() override;
  bool is_master() override;
  int first_resource(void* = nullptr) override;
  sres::SRes_Resource* next_resource(int* pos, void* = nullptr) override;
  sres::SRes_Resource* get_resource(int pos) override;
  int resource_count(void* = nullptr) override { return static_cast<int>(entries_.size()); }
  sres::SRes_Resource* find_resource_by_id(const char* name, int id, void* = nullptr) override;
  sres::SRes_Resource* find_resource(const char* name, const char* token) override;
  int release_resource(sres::SRes_Resource* res) override;
  void* find_interface(const char* res_name, const char* token, const char* if_name,
                       sres::SRes_Resource** out_res) override;
  int release_interface(void* intf) override;
  int add_resource(sres::SRes_Resource** out, const char* type_name, int type_id, const char* file,
                   int mode) override;
  int remove_resource(int pos) override;
  sres::SRes_Pack_Mngr* owner() override;
  int find_interface_by_name(const char* name, void** out, void* = nullptr) override;
  bool check_resource_ptr(sres::SRes_Resource* res) override;
  int remove_resource_ptr(int* start, sres::SRes_Resource* res) override;
  void set_owner(sres::SRes_Pack_Mngr* mngr) override;

  int initialize(cfgunit* unit, sr_res_pack_mngr* mngr);
  virtual int unused_31(void*, void*) { return 0; }
  virtual bool is_required(const sres::sr_res_cfg*) { return true; }

  res_pack_cfg& pack_cfg() { return cfg_; }
  std::size_t retired_count();
  bool thread_running() { return reloader_.Running(); }
  int mode() const;

 private:
  int read_group(cfgunit* group, const std::string& base);
  int remove_resource_locked(int pos);
  void thr_start();
  int thr_svc();
  void thr_stop();
  bool reload_pass();

  sr_res_pack_mngr* owner_;
  res_pack_cfg cfg_;
  std::vector<std::unique_ptr<res_entry>> entries_;
  std::vector<std::unique_ptr<res_entry>> retired_ GUARDED_BY(lock_);
  std::vector<std::pair<std::string, void*>> interfaces_;
  vek::RecursiveMutex lock_;
  vek::Mutex wake_lock_;
  vek::CondVar wake_;
  std::atomic<bool> stop_{false};
  // The reload thread: one worker running thr_svc() until stop_, last so that it ends first.
  win::WorkerPool reloader_;
};

class sr_res_pack_mngr final : public sres::SRes_Pack_Mngr {
 public:
  sr_res_pack_mngr() = default;
  ~sr_res_pack_mngr() override;

  int initialize(void* = nullptr, int type = 0, void* = nullptr) override;
  void uninitialize() override;
  int has_packages() override { return packages_.empty() ? 0 : 1; }
  sres::SRes_Pack* next_package(int* pos) override;
  sres::SRes_Pack* get_package(int pos) override;
  int package_count() override { return static_cast<int>(packages_.size()); }
  sres::SRes_Pack* find_package(const char* name, void* = nullptr) override;
  sres::SRes_Pack* master_package() override { return packages_.empty() ? nullptr : packages_.front(); }
  int select_package(const char* name) override;
  sres::SRes_Pack* current_package() override;
  int mode() const override { return cfg_.mode(); }
  void* config() override { return &cfg_; }
  const void* config() const override { return &cfg_; }
  int add_package(sres::SRes_Pack* pack, int* pos) override;
  int remove_package(int pos) override;
  int check_packages() override { return 0; }
  int find_interface_name(const char* name, int* out, void* = nullptr) override;

  // Set by the opener: the resource-management unit and the install folder.
  void set_unit(cfgunit* unit) { cfg_.set_unit(unit); }
  void set_res_path(const char* path) {
    install_ = path ? path : "";
    cfg_.set_res_path(path);
  }
  sr_pack_mngr_cfg& mngr_cfg() { return cfg_; }

 private:
  sr_pack_mngr_cfg cfg_;
  std::vector<sres::SRes_Pack*> packages_;
  std::vector<std::pair<std::string, int>> if_names_;
  std::string install_;
};

// Modification time of a file in nanoseconds, 0 when it cannot be read.
std::int64_t res_file_mtime(const std::string& path);
