// Lookup of a piecewise-linear mapping resource through the resource package manager: the kind
// is decided by the resource's type id, so a resource of another type under the name is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "engine/control/params/cfg_mngr.h"
#include "engine/framework/getters.h"
#include "engine/res/models/pw_res.h"
#include "engine/resmanage/res_pack_if.h"

namespace {

using sres::SRes_Pack;
using sres::SRes_Pack_Mngr;
using sres::SRes_Resource;

class fake_pack : public SRes_Pack {
 public:
  std::map<std::string, SRes_Resource*> resources;

  int load(void*, SRes_Pack_Mngr*) override { return 0; }
  int uninitialize() override { return 0; }
  void* config() override { return nullptr; }
  const void* config() const override { return nullptr; }
  const char* name() const override { return "en"; }
  const char* path() const override { return ""; }
  bool is_active() override { return true; }
  bool is_master() override { return true; }
  int first_resource(void*) override { return 0; }
  SRes_Resource* next_resource(int*, void*) override { return nullptr; }
  SRes_Resource* get_resource(int) override { return nullptr; }
  int resource_count(void*) override { return static_cast<int>(resources.size()); }
  SRes_Resource* find_resource_by_id(const char*, int, void*) override { return nullptr; }
  SRes_Resource* find_resource(const char* name, const char*) override {
    auto it = resources.find(name);
    return it == resources.end() ? nullptr : it->second;
  }
  int release_resource(SRes_Resource*) override { return 0; }
  void* find_interface(const char*, const char*, const char*, SRes_Resource**) override { return nullptr; }
  int release_interface(void*) override { return 0; }
  int add_resource(SRes_Resource**, const char*, int, const char*, int) override { return -1; }
  int remove_resource(int) override { return -1; }
  SRes_Pack_Mngr* owner() override { return nullptr; }
  int find_interface_by_name(const char*, void**, void*) override { return -1; }
  bool check_resource_ptr(SRes_Resource*) override { return false; }
  int remove_resource_ptr(int*, SRes_Resource*) override { return -1; }
  void set_owner(SRes_Pack_Mngr*) override {}
};

class fake_mngr : public SRes_Pack_Mngr {
 public:
  fake_pack* pack = nullptr;

  int initialize(void*, int, void*) override { return 0; }
  void uninitialize() override {}
  int has_packages() override { return pack ? 1 : 0; }
  SRes_Pack* next_package(int*) override { return nullptr; }
  SRes_Pack* get_package(int) override { return pack; }
  int package_count() override { return pack ? 1 : 0; }
  SRes_Pack* find_package(const char* name, void*) override {
    return pack && std::strcmp(name, pack->name()) == 0 ? pack : nullptr;
  }
  SRes_Pack* master_package() override { return pack; }
  int select_package(const char*) override { return 0; }
  SRes_Pack* current_package() override { return pack; }
  int mode() const override { return 0; }
  void* config() override { return nullptr; }
  const void* config() const override { return nullptr; }
  int add_package(SRes_Pack*, int*) override { return -1; }
  int remove_package(int) override { return -1; }
  int check_packages() override { return 0; }
  int find_interface_name(const char*, int*, void*) override { return -1; }
};

TEST(FindPwRes, ByPackageNameAndTypeId) {
  sres::pw_res mapping, other;
  mapping.set_name("score_map");
  mapping.set_type(26);
  other.set_name("not_a_map");
  other.set_type(27);
  fake_pack pack;
  pack.resources["score_map"] = &mapping;
  pack.resources["not_a_map"] = &other;
  fake_mngr mngr;
  mngr.pack = &pack;

  void** holder = pexa::get_res_pack_mngr();
  *holder = static_cast<SRes_Pack_Mngr*>(&mngr);
  EXPECT_EQ(pexa::find_pw_res("en", "score_map"), static_cast<sres::pw_res_i*>(&mapping));
  EXPECT_EQ(pexa::find_pw_res("en", "not_a_map"), nullptr);
  EXPECT_EQ(pexa::find_pw_res("en", "missing"), nullptr);
  EXPECT_EQ(pexa::find_pw_res("cn", "score_map"), nullptr);
  EXPECT_EQ(pexa::find_pw_res(nullptr, "score_map"), nullptr);
  *holder = nullptr;
  EXPECT_EQ(pexa::find_pw_res("en", "score_map"), nullptr);  // no manager in the ring
}

}  // namespace
