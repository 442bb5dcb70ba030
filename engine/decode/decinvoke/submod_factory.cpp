#include "engine/decode/decinvoke/submod_factory.h"

#include "engine/decode/decinvoke/sub_module_base.h"

namespace decinvoke {

namespace {

// The name table in its order of testing. Rows without a maker belong to sub-modules still to
// come or installed by the library.
pexa::submod_row<submod_data> k_submods[] = {
    {"decinvoke_sub_module", pexa::make_sub_module<sub_module_base>},
    {"on_1st_fa", nullptr},
    {"on_2nd_fa", nullptr},
    {"on_1st_rec", nullptr},
    {"on_2nd_rec", nullptr},
    {"off_1stfa_before_adp", nullptr},
    {"off_1stfa_after_adp", nullptr},
    {"off_2ndfa_after_adp", nullptr},
    {"off_1strec_before_adp", nullptr},
    {"off_1strec_after_adp", nullptr},
    {"off_2ndrec_after_adp", nullptr},
    {"tone_evaluate", nullptr},
    {"adp", nullptr},
    {"rej", nullptr},
    {"trc", nullptr},
    {"sfr", nullptr},
    {"slt_map_data", nullptr},
    {"auto_track", nullptr},
    {"search", nullptr},
    {"off_ctc_rec", nullptr},
};

}  // namespace

pexa::submod_table<submod_data> submod_rows() { return {"", k_submods}; }

}  // namespace decinvoke
