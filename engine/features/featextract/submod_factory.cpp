/*
 * Pairs each configured sub-module name with the function that creates it, and hands the table to
 * the generic factory through submod_rows.
 */
#include "engine/features/featextract/submod_factory.h"

#include "engine/features/featextract/feature_extract.h"
#include "engine/features/featextract/pitch_smooth.h"
#include "engine/features/featextract/sub_module_base.h"

namespace featextract {

namespace {

// Ignores its argument, so the object's name differs from its table key; a failed allocation gives
// null.
sub_module_i* make_plain(const char*) { return new (std::nothrow) sub_module_base("sub_module_base"); }

// The name table.
pexa::submod_row<submod_data> k_submods[] = {
    {"feature_extract", pexa::make_sub_module<feature_extract>},
    {"pitch_smooth", pexa::make_sub_module<pitch_smooth>},
    {"featextract_sub_module", make_plain},
};

}  // namespace

pexa::submod_table<submod_data> submod_rows() { return {"featextract_submod_factory", k_submods}; }

}  // namespace featextract
