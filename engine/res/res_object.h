#pragma once
// The resource object framework.
//
// A resource object owns its file head, its load configuration, the open file or memory image of
// its data and, for most types, a list of items read from text lines or from coded binary
// records. The class family, from the interface the resource manager sees down to a type:
//   SRes_Resource                      abstract resource (what other engine libraries call)
//   SRes_Resource_T<Head, Cfg, Base>   head, configuration, data access, names, use count
//   sr_res_t<Head, Cfg>                item list, item forms (text, binary stream, memory)
//   sr_res<H>                          load / unload / save dispatch by load mode
//   sr_res_if<I, H>                    joins the resource with its typed interface I
// A type derives from sr_res_if and overrides the item hooks (item_size, LoadOneItemFromText,
// ConvertOneItemToText, AdjustItem, AdjustResource, ...). Items are heap blocks of item_size
// bytes made with alloc_item and freed with std::free; a type whose items own further memory
// overrides FreeItems and calls ClearItems from its own destructor.
//
// A resource object takes no locks: one thread at a time loads, saves or unloads it.
// The family is split over three headers: res_resource.h (SRes_Resource, SRes_Resource_T),
// res_items.h (sr_res_t) and this one (sr_res, res_if, sr_res_if), which includes the others.
#include <strings.h>

#include <cstdint>
#include <string>

#include "engine/res/res_items.h"

namespace sres {

// The generic resource over head traits H: load, unload, save and memory load by load mode.
template <class H>
class sr_res : public sr_res_t<sr_res_head<H>, sr_res_cfg> {
  using base = sr_res_t<sr_res_head<H>, sr_res_cfg>;
  using root = SRes_Resource_T<sr_res_head<H>, sr_res_cfg, SRes_Resource>;

 public:
  int load(sr_res_cfg* cfg) override {
    if (!cfg) {
      log_error("sr_res::load | invalid cfg to load.");
      return scom::ret_code(scom::ec::invalid_arg);
    }
    const std::string file = cfg->file();
    if (!res_file_exists(file.c_str())) {
      log_error("sr_res::load | resource file %s not exist.", file.c_str());
      return scom::ret_code(scom::ec::open_file);
    }
    if (cfg->mode() == res_mode_binary && is_text_file(file.c_str())) {
      log_warning("sr_res::load | resource %s is text file, set mode to text.", file.c_str());
      cfg->set_mode(res_mode_text);
    }
    int rc = root::load(cfg);
    if (rc != 0) {
      log_error("sr_res::load | parent load resource %s failed, ret = %d.", file.c_str(), rc);
      return rc;
    }
    const int mode = this->cfg_.mode();
    if (mode == res_mode_binary) rc = this->LoadFromBinaryFile(file.c_str(), true);
    else if (mode == res_mode_text) rc = this->LoadFromTextFile(file.c_str(), true);
    else if (mode != res_mode_image && mode != res_mode_head) {
      log_error("sr_res::load | load mode of resource %s not support!", file.c_str());
      return scom::ret_code(scom::ec::not_supported);
    }
    if (rc != 0) {
      log_error("sr_res::load | load resource %s failed, ret = %d.", file.c_str(), rc);
      return rc;
    }
    rc = this->AdjustResource();
    if (rc != 0) {
      log_error("sr_res::load | AdjustResource resource %s failed, ret = %d.", file.c_str(), rc);
      this->ClearItems();
      return scom::ret_code(scom::ec::init_failed);
    }
    log_verbose("sr_res::load | resource %s loaded.", file.c_str());
    return 0;
  }

  int unload() override {
    this->close_data(nullptr);
    this->ClearItems();
    this->data_loaded_ = false;
    log_verbose("sr_res::unload | resource %s unloaded.", this->name());
    return 0;
  }

  int reload() override {
    unload();
    return load(&this->cfg_);
  }

  int save() override {
    const char* file = this->cfg_.file();
    if (this->cfg_.access() == 0) {
      log_error("sr_res::save | resource %s readonly, cannot save.", file);
      return -1;
    }
    int rc = 0;
    switch (this->cfg_.mode()) {
      case res_mode_binary: rc = this->SaveToBinaryFile(file, true, false); break;
      case res_mode_text: rc = this->SaveToTextFile(file, true); break;
      case res_mode_image:
      case res_mode_head: return 0;
      default:
        log_error("sr_res::save | load mode of resource %s not support!", file);
        return scom::ret_code(scom::ec::not_supported);
    }
    if (rc != 0) {
      log_error("sr_res::save | save resource %s failed, ret = %d.", file, rc);
      return scom::ret_code(scom::ec::write_file);
    }
    return 0;
  }

  int load_from_memory(const void* data, std::int64_t size) override {
    int rc = this->LoadFromMemory(data, size, true);
    if (rc != 0) {
      log_error("sr_res::load | load resource from memory failed, ret = %d.", rc);
      return rc;
    }
    rc = this->AdjustResource();
    if (rc != 0) {
      log_error("sr_res::load | AdjustResource resource from memory failed, ret = %d.", rc);
      this->ClearItems();
      return scom::ret_code(scom::ec::init_failed);
    }
    log_verbose("sr_res::load | resource from memory loaded.");
    return 0;
  }
};

// Entries every typed interface starts with.
class res_if : public sr::if_base {
 public:
  virtual void* head_text_2() = 0;                  // the head area type_text_2
  virtual void* head_text_1() = 0;                  // the head area type_text_1
  virtual void* item_at(int index) = 0;             // null past the end
  virtual void* item_by_key(const char* key) = 0;   // first item with that key, or null
  virtual res_item_list* item_list() = 0;
};

// A resource joined with its typed interface I (I derives from res_if).
template <class I, class H>
class sr_res_if : public sr_res<H>, public I {
 public:
  int query_if(const char* name, void** out, int = 0) override {
    if (!out) return -1;
    if (name && strcasecmp(name, this->name()) != 0) return -1;
    *out = static_cast<I*>(this);
    return 0;
  }
  void* head_text_2() override { return this->head_.type_text_2(); }
  void* head_text_1() override { return this->head_.type_text_1(); }
  void* item_at(int index) override { return this->GetOneItemImp(index); }
  void* item_by_key(const char* key) override { return this->GetOneItemImp(key); }
  res_item_list* item_list() override {
    res_item_list* l = nullptr;
    this->items(&l);
    return l;
  }
};

}  // namespace sres
