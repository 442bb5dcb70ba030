#pragma once
// What the files of the evaluation instance share beyond what it shares with its base: attribute
// names, limits and small helpers. Internal to the instance (orvoinst*.cpp).
#include <cstddef>
#include <cstdint>

#include "engine/control/inst/pexainst_base_impl.h"
#include "engine/control/orvoinst/orvoinst.h"

namespace pexa::orvo_impl {

// The names and helpers of the base (node names, lock guard, rc_of, cfg_store, is_cancel_status).
using namespace inst_impl;
namespace ec = scom::ec;

constexpr int k_text = k_max_param_chars + 1;  // working copies of names and values
constexpr const char* k_parameters = "ATTR_PARAMETERS";
constexpr const char* k_old_paper = "ATTR_OLD_PAPER";
constexpr const char* k_rec_paper_mark = "[std_rec_paper]";
// Scratch size of the resource images of the "_or" result types.
constexpr int k_resource_scratch = 5242880;
// How long input_finish waits for the worker when the instance is driven directly.
constexpr unsigned k_done_wait_ms = 600000;
constexpr std::size_t k_max_file_name = 259;
constexpr std::size_t k_max_identification = 255;

// Speech exceptions after which an item is not finished again, and results that do not stop the
// final pass.
inline bool is_speech_exception(std::int32_t code) { return code == 0x7001 || code == 0x7011 || code == 1945; }
inline bool final_pass_goes_on(std::int32_t code) { return code == 0 || is_speech_exception(code); }

}  // namespace pexa::orvo_impl
