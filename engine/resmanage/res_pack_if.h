#pragma once
// The interfaces through which engine modules reach resources: the package manager (published by
// the engine interface as "SRes_Pack_Mngr") and its resource packages. Positions are 1-based.
#include "engine/framework/if_base.h"

class cfgunit;

namespace sres {

class SRes_Resource;
class SRes_Pack_Mngr;

class SRes_Pack : public sr::if_base {
 public:
  virtual int load(void* cfg, SRes_Pack_Mngr* mngr) = 0;                                        // 0
  virtual int uninitialize() = 0;                                                              // 1
  virtual void* config() = 0;                                                                  // 2
  virtual const void* config() const = 0;                                                      // 3
  virtual const char* name() const = 0;                                                        // 4
  virtual const char* path() const = 0;                                                        // 5
  virtual bool is_active() = 0;                                                                // 6
  virtual bool is_master() = 0;                                                                // 7
  virtual int first_resource(void* ignored = nullptr) = 0;                                     // 8
  virtual SRes_Resource* next_resource(int* pos, void* ignored = nullptr) = 0;                 // 9
  virtual SRes_Resource* get_resource(int pos) = 0;                                            // 10
  virtual int resource_count(void* ignored = nullptr) = 0;                                     // 11
  virtual bool unused_12(void*) { return false; }                                              // 12
  virtual int unused_13(void*, void*, void*) { return 0; }                                     // 13
  virtual SRes_Resource* find_resource_by_id(const char* name, int id, void* ignored = nullptr) = 0;  // 14
  virtual SRes_Resource* find_resource(const char* name, const char* token) = 0;               // 15
  virtual int release_resource(SRes_Resource* res) = 0;                                        // 16
  virtual void* find_interface(const char* res_name, const char* token, const char* if_name,
                               SRes_Resource** out_res) = 0;                                   // 17
  virtual int release_interface(void* intf) = 0;                                               // 18
  virtual int add_resource(SRes_Resource** out, const char* type_name, int type_id, const char* file,
                           int mode) = 0;                                                      // 19
  virtual int unused_20(void*) { return 0; }                                                   // 20
  virtual int remove_resource(int pos) = 0;                                                    // 21
  virtual int unused_22() { return 0; }                                                        // 22
  virtual int unused_23() { return 0; }                                                        // 23
  virtual SRes_Pack_Mngr* owner() = 0;                                                         // 24
  virtual int find_interface_by_name(const char* name, void** out, void* ignored = nullptr) = 0;  // 25
  virtual bool check_resource_ptr(SRes_Resource* res) = 0;                                     // 26
  virtual int remove_resource_ptr(int* start, SRes_Resource* res) = 0;                         // 27
  virtual void set_owner(SRes_Pack_Mngr* mngr) = 0;                                            // 28
};

class SRes_Pack_Mngr : public sr::if_base {
 public:
  static const char* if_name() { return "SRes_Pack_Mngr"; }
  virtual int initialize(void* ignored, int type, void* ignored2) = 0;                         // 0
  virtual void uninitialize() = 0;                                                             // 1
  virtual int has_packages() = 0;                                                              // 2
  virtual SRes_Pack* next_package(int* pos) = 0;                                               // 3
  virtual SRes_Pack* get_package(int pos) = 0;                                                 // 4
  virtual int package_count() = 0;                                                             // 5
  virtual SRes_Pack* find_package(const char* name, void* ignored = nullptr) = 0;              // 6
  virtual SRes_Pack* master_package() = 0;                                                     // 7
  virtual int select_package(const char* name) = 0;                                            // 8
  virtual SRes_Pack* current_package() = 0;                                                    // 9
  virtual int mode() const = 0;                                                                // 10
  virtual void* config() = 0;                                                                  // 11
  virtual const void* config() const = 0;                                                      // 12
  virtual void unused_13(void*) {}                                                             // 13
  virtual int unused_14() { return 0; }                                                        // 14
  virtual int add_package(SRes_Pack* pack, int* pos) = 0;                                      // 15
  virtual int remove_package(int pos) = 0;                                                     // 16
  virtual int check_packages() = 0;                                                            // 17
  virtual int find_interface_name(const char* name, int* out, void* ignored = nullptr) = 0;    // 18
};

}  // namespace sres
