#include "engine/data/inner/user_model.h"

#include <cstring>

namespace usm {

namespace {

template <class Entry, int N>
Entry* find_in(Entry (&list)[N], const char* name) {
  if (!name || !*name) return nullptr;
  for (Entry& e : list)
    if (e.name[0] && std::strcmp(e.name, name) == 0) return &e;
  return nullptr;
}

template <class Entry, int N>
Entry* slot_in(Entry (&list)[N], const char* name) {
  if (!name || !*name || std::strlen(name) >= k_entry_name) return nullptr;
  if (Entry* e = find_in(list, name)) return e;
  for (Entry& e : list) {
    if (e.name[0]) continue;
    std::memcpy(e.name, name, std::strlen(name) + 1);
    return &e;
  }
  return nullptr;
}

}  // namespace

adapt_entry* user_model_t::find_adapt(const char* name) { return find_in(adapt, name); }
shared_entry* user_model_t::find_shared(const char* name) { return find_in(shared, name); }
adapt_entry* user_model_t::adapt_slot(const char* name) { return slot_in(adapt, name); }
shared_entry* user_model_t::shared_slot(const char* name) { return slot_in(shared, name); }

int user_model_t::set_adapt(const char* name, const char* res_name, sres::matrix_res_i* matrix) {
  if (!res_name || std::strlen(res_name) >= k_entry_res_name) return -1;
  adapt_entry* e = adapt_slot(name);
  if (!e) return -1;
  std::memcpy(e->res_name, res_name, std::strlen(res_name) + 1);
  e->matrix = matrix;
  return 0;
}

int user_model_t::set_shared(const char* name, score_map* scores) {
  shared_entry* e = shared_slot(name);
  if (!e) return -1;
  e->scores = scores;
  return 0;
}

}  // namespace usm
