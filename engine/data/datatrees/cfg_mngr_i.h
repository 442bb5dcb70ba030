#pragma once
// The interface of the parameter store "orvo_cfg_mngr" (the control module's store,
// engine/control/params/cfg_mngr.h, implements it): the tree of evaluation categories with their
// parameter sets, module flows and atom arrays. The data manager builds an evaluation tree from a
// category through it (eva_data_mgr::create_from_category), so the interface lives beside the
// data manager, below the control module. Slot numbers are the vtable's; everything is inline, so
// a library that only calls the store needs none of its code.
#include <string>

#include "engine/data/pools/heap_mgr.h"

class cfgunit;
class cfg_holder;
class param_set;  // engine/data/params/param_set.h

// Base of the store: holds the pools the store's attributes come from. Everything is inline, so a
// library that only calls the store (the data-manager module builds evaluation trees from it) needs
// none of the store's code.
class orvo_cfg_mngr_base {
 public:
  orvo_cfg_mngr_base() = default;
  orvo_cfg_mngr_base(const orvo_cfg_mngr_base&) = delete;
  orvo_cfg_mngr_base& operator=(const orvo_cfg_mngr_base&) = delete;
  virtual ~orvo_cfg_mngr_base() = default;

  heap_mgr* heap() { return &heap_; }

 protected:
  heap_mgr heap_;
};

class orvo_cfg_mngr : public orvo_cfg_mngr_base {
 public:
  static const char* if_name() { return "orvo_cfg_mngr"; }
  ~orvo_cfg_mngr() override = default;                                                  // 0
  virtual int init() = 0;                                                               // 1
  virtual int fini() = 0;                                                               // 2
  virtual int parse_category_structure(const char* category, cfgunit* structure) = 0;   // 3
  virtual int atom_size(const char* path) = 0;                                          // 4
  virtual int child_count(DOMElement* node) = 0;                                        // 5
  virtual DOMElement* item_atom(const char* path, int index) = 0;                       // 6
  virtual DOMElement* find_node(const char* path) = 0;                                  // 7
  virtual DOMElement* child_at(DOMElement* node, int index) = 0;                        // 8
  virtual int node_name(DOMElement* node, char* out) = 0;                               // 9
  virtual int node_path(DOMElement* node, char* out) = 0;                               // 10
  virtual int parse_cfg_forest(cfg_holder* holder) = 0;                                 // 11
  virtual int category_count() = 0;                                                     // 12
  virtual void category_name(int index, char* out) = 0;                                 // 13
  virtual void get_flow(cfgunit** unit_out, param_set* params_out, pcd_set* flow_out) = 0;  // 14
  virtual int get_param_text(const char* path, const char* key, std::string* out) = 0;  // 15
  virtual int item_index_count(const char* path) = 0;                                   // 16
  virtual int max_flow_type(const char* path) = 0;                                      // 17
};

