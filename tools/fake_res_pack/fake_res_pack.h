#pragma once
// Tests only: a resource package and a package manager that hand engine code the resources a test
// gives them, as the resource manager's own objects would (positions are 1-based, package names
// are compared without regard to ASCII case).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/res/res_object.h"
#include "engine/resmanage/res_pack_if.h"

namespace fake_res {

class pack : public sres::SRes_Pack {
 public:
  explicit pack(std::string name = "en") : name_(std::move(name)) {}

  // Resources found by name, kept by the test. A lookup with a token finds nothing.
  std::map<std::string, sres::SRes_Resource*> resources;

  // add_resource: the resource comes from make (none: refused with -1) and is held by the
  // package at the next position; refuse makes it fail without making one. The last call's
  // arguments are kept.
  std::function<std::unique_ptr<sres::SRes_Resource>()> make;
  // Preferred over make when set: the resource for the kind name (null when none was given) and
  // type number.
  std::function<std::unique_ptr<sres::SRes_Resource>(const char* type_name, int type_id)> make_typed;
  bool refuse = false;
  // release_resource: a held resource is destroyed (0); others are refused (-1). Counted. With
  // release_keeps set it only counts, as the resource manager's packages do (their resources
  // leave through remove_resource_ptr).
  int released = 0;
  bool release_keeps = false;
  int last_type = 0;
  bool last_name_null = false;
  std::string last_file;
  std::vector<std::unique_ptr<sres::SRes_Resource>> held;

  int load(void*, sres::SRes_Pack_Mngr*) override { return 0; }
  int uninitialize() override { return 0; }
  void* config() override { return nullptr; }
  const void* config() const override { return nullptr; }
  const char* name() const override { return name_.c_str(); }
  const char* path() const override { return ""; }
  bool is_active() override { return true; }
  bool is_master() override { return true; }
  // Positions run over the held resources.
  int first_resource(void* = nullptr) override { return held.empty() ? 0 : 1; }
  sres::SRes_Resource* next_resource(int* pos, void* = nullptr) override;
  sres::SRes_Resource* get_resource(int pos) override;
  int resource_count(void* = nullptr) override { return static_cast<int>(resources.size() + held.size()); }
  sres::SRes_Resource* find_resource_by_id(const char*, int, void* = nullptr) override { return nullptr; }
  // By name: the given resources first, then the held ones.
  sres::SRes_Resource* find_resource(const char* name, const char* token) override;
  int release_resource(sres::SRes_Resource* res) override;
  void* find_interface(const char*, const char*, const char*, sres::SRes_Resource**) override { return nullptr; }
  int release_interface(void*) override { return 0; }
  int add_resource(sres::SRes_Resource** out, const char* type_name, int type_id, const char* file,
                   int mode) override;
  int remove_resource(int pos) override;
  sres::SRes_Pack_Mngr* owner() override { return owner_; }
  int find_interface_by_name(const char*, void**, void* = nullptr) override { return -1; }
  bool check_resource_ptr(sres::SRes_Resource* res) override;
  // Removes res when it is held at start or later; 0 also when it is not there.
  int remove_resource_ptr(int* start, sres::SRes_Resource* res) override;
  void set_owner(sres::SRes_Pack_Mngr* mngr) override { owner_ = mngr; }

 private:
  std::string name_;
  sres::SRes_Pack_Mngr* owner_ = nullptr;
};

// Packages of the test (not owned). The current package is the one set or selected, else the
// first; the master package is the first.
class pack_mngr : public sres::SRes_Pack_Mngr {
 public:
  pack_mngr() = default;
  explicit pack_mngr(sres::SRes_Pack* first) { packages.push_back(first); }

  std::vector<sres::SRes_Pack*> packages;
  sres::SRes_Pack* current = nullptr;

  int initialize(void*, int, void*) override { return 0; }
  void uninitialize() override {}
  int has_packages() override { return package_count() > 0 || current ? 1 : 0; }
  sres::SRes_Pack* next_package(int* pos) override;
  sres::SRes_Pack* get_package(int pos) override;
  int package_count() override { return static_cast<int>(packages.size()); }
  sres::SRes_Pack* find_package(const char* name, void* = nullptr) override;
  sres::SRes_Pack* master_package() override { return packages.empty() ? nullptr : packages.front(); }
  // 1294 (resource missing) for a name no package has.
  int select_package(const char* name) override;
  sres::SRes_Pack* current_package() override { return current ? current : master_package(); }
  int mode() const override { return 0; }
  void* config() override { return nullptr; }
  const void* config() const override { return nullptr; }
  int add_package(sres::SRes_Pack* pack, int* pos) override;
  int remove_package(int pos) override;
  int check_packages() override { return 0; }
  int find_interface_name(const char*, int*, void* = nullptr) override { return -1; }
};

}  // namespace fake_res
