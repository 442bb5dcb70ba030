#pragma once
// What the files of the evaluation instances (the base and the evaluation instance) share: node
// names, the instance lock's guard and small helpers. Internal to engine/control.
#include <cstdint>

#include "engine/control/inst/pexainst_i.h"
#include "engine/control/params/cfg_mngr.h"
#include "engine/framework/getters.h"
#include "engine/framework/ret_code.h"
#include "platform/base/mutex.h"

namespace pexa::inst_impl {

using lock_t = vek::RecursiveMutexLock;

constexpr int k_max_param_text = 128;
constexpr std::int32_t k_speech_exception = 1945;  // not an error of the instance
constexpr const char* k_node_paper = "NODE_PAPER";
constexpr const char* k_node_user_model = "NODE_USER_MODEL";
constexpr const char* k_node_ori_wav = "NODE_ORI_WAV";
constexpr const char* k_node_worked_wav = "NODE_WORKED_WAV";
constexpr const char* k_flow_flag = "ATTR_FLOW_FLAG";

inline std::int32_t rc_of(const scom::result& r) { return scom::ret_code(r); }

inline orvo_cfg_mngr* cfg_store() { return static_cast<orvo_cfg_mngr*>(*get_cfg_mngr()); }

inline bool is_cancel_status(std::int32_t s) { return s == status_cancelling || s == status_cancelled; }

}  // namespace pexa::inst_impl
