#include "tools/fake_res_pack/fake_res_pack.h"

#include <strings.h>

#include <cstring>

#include "engine/framework/ret_code.h"

namespace fake_res {

sres::SRes_Resource* pack::get_resource(int pos) {
  return pos >= 1 && pos <= static_cast<int>(held.size()) ? held[static_cast<std::size_t>(pos - 1)].get() : nullptr;
}

sres::SRes_Resource* pack::next_resource(int* pos, void*) {
  if (!pos) return nullptr;
  sres::SRes_Resource* res = get_resource(*pos);
  if (res) ++*pos;
  return res;
}

sres::SRes_Resource* pack::find_resource(const char* name, const char* token) {
  if (!name || token) return nullptr;
  auto it = resources.find(name);
  if (it != resources.end()) return it->second;
  for (const auto& r : held)
    if (std::strcmp(r->name(), name) == 0) return r.get();
  return nullptr;
}

int pack::add_resource(sres::SRes_Resource** out, const char* type_name, int type_id, const char* file, int) {
  last_type = type_id;
  last_name_null = type_name == nullptr;
  last_file = file ? file : "(null)";
  if (refuse || (!make && !make_typed)) return -1;
  std::unique_ptr<sres::SRes_Resource> res = make_typed ? make_typed(type_name, type_id) : make();
  if (!res) return -1;
  res->set_package(this);
  held.push_back(std::move(res));
  if (out) *out = held.back().get();
  return 0;
}

int pack::remove_resource(int pos) {
  if (pos < 1 || pos > static_cast<int>(held.size())) return -1;
  held.erase(held.begin() + (pos - 1));
  return 0;
}

int pack::release_resource(sres::SRes_Resource* res) {
  for (auto it = held.begin(); it != held.end(); ++it)
    if (it->get() == res) {
      ++released;
      if (!release_keeps) held.erase(it);
      return 0;
    }
  return -1;
}

bool pack::check_resource_ptr(sres::SRes_Resource* res) {
  for (const auto& r : held)
    if (r.get() == res) return true;
  return false;
}

int pack::remove_resource_ptr(int* start, sres::SRes_Resource* res) {
  const int first = start ? *start : 1;
  for (int p = first < 1 ? 1 : first; p <= static_cast<int>(held.size()); ++p)
    if (held[static_cast<std::size_t>(p - 1)].get() == res) return remove_resource(p);
  return 0;
}

sres::SRes_Pack* pack_mngr::get_package(int pos) {
  return pos >= 1 && pos <= package_count() ? packages[static_cast<std::size_t>(pos - 1)] : nullptr;
}

sres::SRes_Pack* pack_mngr::next_package(int* pos) {
  if (!pos) return nullptr;
  sres::SRes_Pack* p = get_package(*pos);
  if (p) ++*pos;
  return p;
}

sres::SRes_Pack* pack_mngr::find_package(const char* name, void*) {
  if (!name) return nullptr;
  for (sres::SRes_Pack* p : packages)
    if (p && ::strcasecmp(p->name(), name) == 0) return p;
  return nullptr;
}

int pack_mngr::select_package(const char* name) {
  sres::SRes_Pack* p = name ? find_package(name) : master_package();
  if (name && !p) return scom::ret_code(scom::ec::res_not_exist);
  current = p;
  return 0;
}

int pack_mngr::add_package(sres::SRes_Pack* pack, int* pos) {
  if (!pack) return -1;
  for (sres::SRes_Pack* p : packages)
    if (p == pack) return -1;
  packages.push_back(pack);
  if (pos) *pos = package_count();
  return 0;
}

int pack_mngr::remove_package(int pos) {
  if (pos < 1 || pos > package_count()) return -1;
  if (current == packages[static_cast<std::size_t>(pos - 1)]) current = nullptr;
  packages.erase(packages.begin() + (pos - 1));
  return 0;
}

}  // namespace fake_res
