#pragma once
// What the small-resource loader registers when it is loaded: its 25 foundries in their fixed
// order, the phone inventory of the dictionary resources and the item keys of the split-linear
// resource. All of it is built before any export can be called and only read afterwards.
#include <cstdint>
#include <map>
#include <string>

#include "engine/res/res_group.h"

namespace sres {

constexpr int k_foundry_count = 25;
constexpr int k_phone_count = 253;

// The registered type names and ids, in registration order.
struct foundry_row {
  const char* name;
  int id;
};
extern const foundry_row k_foundry_rows[k_foundry_count];

// Fills positions 0 to 24 with new foundries of the registration table (owned by the group that
// is bound to the list).
void fill_foundry_list(aux::res_foundry* (&list)[k_foundry_count]);

// The phone inventory: the name at each position and its one-byte code (position + 1).
extern const char* const phone_names[k_phone_count];
extern const unsigned char phone_codes[k_phone_count];

struct phone_map_set {
  std::map<unsigned char, int> code_to_position;
  std::map<std::string, int> name_to_position;
};
// Built once from the inventory.
const phone_map_set& phone_maps();

// Field keys of the split-linear resource, indexes 0 to 3.
extern const char* const split_linear_keys[4];

}  // namespace sres
