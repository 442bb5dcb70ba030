#pragma once
// The configuration of one resource entry: where the resource's file is, how it is loaded
// (load mode), whether it may be written back, and the configuration unit it was read from.
#include <string>

class cfgunit;

namespace sres {

// Storage policy of a configuration that keeps nothing outside itself.
struct SRes_Config_Heap_Null {
  int attach() { return 0; }
  int detach() { return 0; }
};

class SRes_Cfg_i {
 public:
  virtual ~SRes_Cfg_i() = default;
};

class SRes_Cfg_b : public SRes_Cfg_i {};
class SRes_Cfg : public SRes_Cfg_b {};

template <class Base, class Heap>
class SRes_Cfg_Impl_T : public Base {
 protected:
  Heap heap_;
};

// Load modes.
enum res_load_mode : int {
  res_mode_binary = 0,  // binary file, items read from the record stream
  res_mode_image = 1,   // the body read into a 32-byte aligned memory image
  res_mode_head = 4,    // the head only
  res_mode_text = 5,    // text file
};

class sr_res_cfg : public SRes_Cfg_Impl_T<SRes_Cfg, SRes_Config_Heap_Null> {
 public:
  sr_res_cfg() = default;
  ~sr_res_cfg() override = default;

  virtual int set_key(const char* key, const void* = nullptr, const void* = nullptr);  // 0
  virtual int close(bool save_first);                                                  // 1
  virtual int save() { return 0; }                                                     // 2
  virtual int hook_3() { return 0; }                                                   // 3
  virtual int hook_4() { return 0; }                                                   // 4
  virtual int heap_attach() { return heap_.attach(); }                                 // 5
  virtual int heap_detach() { return heap_.detach(); }                                 // 6
  virtual void set_cfg_flag(bool on) { cfg_flag_ = on; }                               // 7
  virtual bool cfg_flag() const { return cfg_flag_; }                                  // 8
  virtual void set_node(cfgunit* node) { node_ = node; }                               // 9
  virtual cfgunit* node() const { return node_; }                                      // 10
  virtual const char* key() const { return key_.c_str(); }                             // 11
  virtual void set_mode(int mode) { mode_ = mode; }                                    // 12
  virtual int mode() const { return mode_; }                                           // 13
  virtual void set_access(int access) { access_ = access; }                            // 14
  virtual int access() const { return access_; }                                       // 15
  virtual void set_preload(int preload) { preload_ = preload; }                        // 16
  virtual int preload() const { return preload_; }                                     // 17
  virtual void set_file(const char* file) { file_ = file ? file : ""; }                // 18
  virtual const char* file() const { return file_.c_str(); }                           // 19
  virtual void set_entry(const char* entry) { entry_ = entry ? entry : ""; }           // 20
  virtual const char* entry() const { return entry_.c_str(); }                         // 21
  virtual void set_name(const char* name) { name_ = name ? name : ""; }                // 22
  virtual const char* name() const { return name_.c_str(); }                           // 23
  // Reads a resource entry unit: its path becomes key and entry, the unit is remembered, and
  // "file", "name", "access", "preload", "mode" set their fields when present (res_item_keys).
  // "access", "preload" and "mode" must be 32-bit whole numbers in decimal digits: any other text
  // refuses the entry with 1296 (logged with the key and value) and leaves every field as it was.
  // 6 for a null unit.
  virtual int load_from_node(cfgunit* node);                                           // 25

  // Copies the load settings (node, file, preload, access, entry, mode) of another configuration.
  void copy_load_settings(const sr_res_cfg& other);

 private:
  std::string key_;
  bool cfg_flag_ = false;
  cfgunit* node_ = nullptr;
  int mode_ = 0;
  int access_ = 0;
  int preload_ = 0;
  std::string file_;
  std::string entry_;
  std::string name_;
};

}  // namespace sres
