/*
 * Holds the paper-type table and looks its rows up by name, by group or by group and value, with
 * linear scans.
 */
#include "engine/text/textproc/pt_values.h"

#include <cstring>

// Values do not follow row order: "pt_singleword" is 8 but stands before "pt_words", 7.
const pt_value_row pt_value_table[17] = {
    {"pt_auto", 0, 0},        {"pt_content", 0, 1},       {"pt_choice", 0, 2},
    {"pt_select", 0, 3},      {"pt_word", 0, 4},          {"pt_topic", 0, 5},
    {"pt_sentence", 0, 6},    {"pt_singleword", 0, 8},    {"pt_words", 0, 7},
    {"EN", 1, 0},             {"CN", 1, 1},               {"styma_off", 2, 0},
    {"styma_on", 2, 1},       {"number_forecast_off", 3, 0}, {"number_forecast_on", 3, 1},
    {"lm_training_off", 4, 1}, {"lm_training_on", 4, 0},
};

// Names are unique across groups, so no group is needed; null text also gives -1.
std::int32_t pt_value_of(const char* text) {
  if (!text) return -1;
  for (const pt_value_row& row : pt_value_table)
    if (std::strcmp(row.name, text) == 0) return row.value;
  return -1;
}

std::vector<std::string> pt_type_names() {
  std::vector<std::string> out;
  for (const pt_value_row& row : pt_value_table)
    if (row.group == 0) out.emplace_back(row.name);
  return out;
}

// The result points into the static table and must not be freed.
const char* pt_name_of(std::int32_t group, std::int32_t value) {
  for (const pt_value_row& row : pt_value_table)
    if (row.group == group && row.value == value) return row.name;
  return nullptr;
}
