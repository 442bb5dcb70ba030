#pragma once
// What the files of the evaluation instance share: node and attribute names, limits and small
// helpers. Internal to the instance (orvoinst*.cpp).
#include <cstdint>
#include <mutex>

#include "engine/control/params/cfg_mngr.h"
#include "engine/framework/getters.h"
#include "engine/framework/ret_code.h"

namespace pexa::orvo_impl {

using lock_t = std::lock_guard<std::recursive_mutex>;
namespace ec = scom::ec;

constexpr int k_text = k_max_param_chars + 1;  // working copies of names and values
constexpr const char* k_node_paper = "NODE_PAPER";
constexpr const char* k_node_user_model = "NODE_USER_MODEL";
constexpr const char* k_node_ori_wav = "NODE_ORI_WAV";
constexpr const char* k_node_worked_wav = "NODE_WORKED_WAV";
constexpr const char* k_flow_flag = "ATTR_FLOW_FLAG";
constexpr const char* k_parameters = "ATTR_PARAMETERS";
constexpr const char* k_old_paper = "ATTR_OLD_PAPER";
constexpr const char* k_rec_paper_mark = "[std_rec_paper]";
// Scratch size of the resource images of the "_or" result types.
constexpr int k_resource_scratch = 5242880;
// How long input_finish waits for the worker when the instance is driven directly.
constexpr unsigned k_done_wait_ms = 600000;
constexpr std::size_t k_max_file_name = 259;
constexpr std::size_t k_max_identification = 255;

inline std::int32_t rc_of(const scom::result& r) { return scom::ret_code(r); }

inline orvo_cfg_mngr* cfg_store() { return static_cast<orvo_cfg_mngr*>(*get_cfg_mngr()); }

inline bool is_cancel_status(std::int32_t s) { return s == status_cancelling || s == status_cancelled; }

// Speech exceptions after which an item is not finished again, and results that do not stop the
// final pass.
inline bool is_speech_exception(std::int32_t code) { return code == 0x7001 || code == 0x7011 || code == 1945; }
inline bool final_pass_goes_on(std::int32_t code) { return code == 0 || is_speech_exception(code); }

}  // namespace pexa::orvo_impl
