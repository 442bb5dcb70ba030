#pragma once
// The paper-type table the text-processing module and the control module's paper parser share:
// paper types (group 0), engine language (1), standard forms (2), number forecast (3) and
// language-model training (4; inverted: "lm_training_on" is 0).
#include <cstdint>
#include <string>
#include <vector>

struct pt_value_row {
  char name[64];
  std::int32_t group;
  std::int32_t value;
};
extern const pt_value_row pt_value_table[17];
// The value of the first row named text exactly, whatever its group; -1 for none.
std::int32_t pt_value_of(const char* text);
// The name of the first row of group with value; null for none.
const char* pt_name_of(std::int32_t group, std::int32_t value);
// The names of the paper types (group 0), in the table's order.
std::vector<std::string> pt_type_names();
