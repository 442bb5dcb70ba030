/*
 * Ties each sub-module name to the function that makes it and gives this table to the shared
 * factory code.
 */
#include "engine/checks/detectcalc/submod_factory.h"

#include "engine/checks/detectcalc/conti_read.h"
#include "engine/checks/detectcalc/rising_tone.h"
#include "engine/checks/detectcalc/sense_group_pause.h"
#include "engine/checks/detectcalc/sub_module_base.h"
#include "engine/checks/detectcalc/syll_error.h"
#include "engine/checks/detectcalc/syll_stress.h"
#include "engine/checks/detectcalc/word_stress.h"

namespace detectcalc {

namespace {

// A new sub-module needs a row here; the string is the name it is requested by.
pexa::submod_row<submod_data> k_submods[] = {
    {"detectcalc_sub_module", pexa::make_sub_module<sub_module_base>},
    {"syll_error", pexa::make_sub_module<syll_error>},
    {"conti_read", pexa::make_sub_module<conti_read>},
    {"rising_tone", pexa::make_sub_module<rising_tone>},
    {"syll_stress", pexa::make_sub_module<syll_stress>},
    {"word_stress", pexa::make_sub_module<word_stress>},
    {"sense_group_pause", pexa::make_sub_module<sense_group_pause>},
};

}  // namespace

pexa::submod_table<submod_data> submod_rows() { return {"detectcalc_submod_factory", k_submods}; }

// The qualified call reaches the base version; unqualified, it would call itself. The filtered
// string is a temporary that lives only until that call returns.
int detectcalc_submod_factory::produce(const char* names) {
  return submod_factory::produce(pexa::names_listed_once(names, "detectcalc_submod_factory").c_str());
}

}  // namespace detectcalc
