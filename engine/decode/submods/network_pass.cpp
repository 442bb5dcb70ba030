/*
 * Works out how the speech network is to run and which phone ear judges on its output. The
 * module's options give a base pass, which falls back to float when the 8-bit library is not ready
 * and keeps the ear's layer when an ear is available. One item's parameter may then override the
 * number of windows run at once. Messages about fallbacks are limited by state that lasts for the
 * whole process.
 */
#include "engine/decode/submods/network_pass.h"

#include <atomic>
#include <cstdlib>
#include <set>
#include <string>

#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/inner/tree_values.h"
#include "engine/data/params/param_set.h"
#include "engine/framework/log.h"
#include "engine/nn/phone/shared_ear.h"
#include "engine/nn/w2v/int8_library.h"
#include "engine/nn/w2v/window_jobs.h"
#include "engine/res/models/text_util.h"
#include "platform/base/mutex.h"

namespace decinvoke {

w2v::pass_options network_pass(const decinvoke_ctc_options& ctc) {
  w2v::pass_options pass = ctc.pass();
  std::string why;
  if (pass.eight_bit && !w2v::int8_library_ready(&why)) {
    static std::atomic<bool> told{false};
    // exchange returns the previous value, so just one thread sees false and logs, even when
    // several arrive together.
    if (!told.exchange(true))
      log_warning("decinvoke::network_pass products = int8, but %s: the speech network runs in float.", why.c_str());
    pass.eight_bit = false;
  }
  // Asked without tell, so a head that cannot be used leaves the pass unchanged and logs nothing
  // here.
  if (const phone::ear* ear = pass_ear_of(ctc.phone, ctc.judge, false)) pass.keep_layer = ear->keep_layer();
  return pass;
}

w2v::pass_options item_network_pass(w2v::pass_options pass, eva_data_mgr_i* data) {
  DOMElement* root = data ? data->get_root() : nullptr;
  if (!root) return pass;
  param_set params;
  if (get_param_set(root, "ATTR_PARAMETERS", &params, nullptr) != 0) return pass;
  param_entry* entry = nullptr;
  std::string value;
  if (params.find_param("network_windows", &entry) != 0 || !entry || entry->get_value(&value) != 0 || value.empty())
    return pass;
  char* end = nullptr;
  const long n = std::strtol(value.c_str(), &end, 10);
  // The whole text must be a number: "4" is taken, while "4x", "0" and "abc" keep the module's
  // count.
  if (end == value.c_str() || *end != '\0' || n < 1 || n > w2v::k_max_windows_at_once) return pass;
  pass.windows_at_once = static_cast<int>(n);
  return pass;
}

const phone::ear* phone_ear_of(const decinvoke_ctc_phone_options& phone, bool tell) {
  if (!phone.marks) return nullptr;
  std::string path = sres::models::home_path(phone.head);
  for (char& c : path)
    if (c == '\\') c = '/';
  std::string why;
  const phone::ear* ear = phone::shared_ear::get(path, &why);
  if (!tell) return ear;
  static vek::Mutex lock;
  static std::set<std::string> told GUARDED_BY(lock);
  {
    vek::MutexLock hold(lock);
    // insert reports false for a path already seen, so each head is logged once. The lock covers
    // only the set and is released before logging.
    if (!told.insert(path).second) return ear;
  }
  if (ear)
    log_info("decinvoke::phone_ear the phone head %s is used (%d phones on layer %d).", path.c_str(),
             static_cast<int>(ear->phone_head().phones().size()), ear->keep_layer());
  else
    log_warning("decinvoke::phone_ear %s; the phone marks come from the aligner's goodness.", why.c_str());
  return ear;
}

const phone::ear* pass_ear_of(const decinvoke_ctc_phone_options& phone, const decinvoke_ctc_judge_options& judge, bool tell) {
  if (phone.marks) return phone_ear_of(phone, tell);
  if (!judge.single_words || !judge.phone_ear) return nullptr;
  // phone_ear_of returns null while marks is off, so a copy with it switched on is passed and the
  // caller's options stay as they are.
  decinvoke_ctc_phone_options asked = phone;
  asked.marks = true;
  return phone_ear_of(asked, tell);
}

}  // namespace decinvoke
