/*
 * Moves one evaluation forward on the worker side: compute_proc feeds the procedure while the
 * reader has frames, finish_evaluation publishes the outcome as a status and a callback, and
 * final_process gives a multi-item evaluation its closing pass. Cancelling works through status_:
 * cancel_evaluation changes it under inst_lock_, and compute_proc, which takes no instance lock
 * itself, polls it between chunks and returns 0.
 */
#include "engine/control/inst/pexainst_base.h"

#include "engine/control/inst/pexainst_base_impl.h"
#include "engine/framework/log.h"
#include "platform/base/mutex.h"

namespace pexa {

using namespace inst_impl;

// ---- computing (worker thread) ------------------------------------------------------------------

// The scheduler takes the lock in one call and gives it back in another: the analysis cannot pair
// them.
std::int32_t pexainst_base::compute_lock(bool take) NO_THREAD_SAFETY_ANALYSIS {
  if (take)
    compute_lock_.lock();
  else
    compute_lock_.unlock();
  return 0;
}

// Returns at once instead of waiting; a caller that gets true holds the lock and must give it back
// with compute_lock(false).
bool pexainst_base::try_compute_lock() NO_THREAD_SAFETY_ANALYSIS { return compute_lock_.try_lock(); }

void pexainst_base::set_item_result(std::int32_t index, std::int32_t code) {
  vek::MutexLock r(results_lock_);
  item_results_[index] = code;
}

std::int32_t pexainst_base::compute_proc(bool final) {
  log_info("pexainst_base::compute_proc ... ...(Inst:0x%llx)",
           static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
  if (const std::int32_t e = exception_.load()) return e;
  if (!procedure_) return rc_of(scom::ec::param_not_set);
  if (procedure_->is_finished()) return final ? finish_evaluation() : 0;
  if (!data_) return rc_of(scom::ec::fail);
  const std::int32_t index = data_->current_index();
  if (eval_done_) return 0;
  // input_append sets this value, and each process call is followed by that much reader movement
  // at 10 ms a step: a 3200-byte chunk gives 100 ms and 10 steps. A value under 10 gives 0 steps,
  // but the do-while still advances once.
  const std::int32_t chunk_ms = last_chunk_ms_.load();
  const std::uint32_t steps = static_cast<std::uint32_t>(chunk_ms / 10);
  std::int32_t code = 0;
  while (reader_ && reader_->frames_available() > 0) {
    if (is_cancel_status(status_.load())) return 0;
    const int rc = procedure_->process(chunk_ms, 0);
    if (rc != 0) {
      set_item_result(index, rc);
      code = rc;
      break;
    }
    std::uint32_t taken = 0;
    do {
      if (reader_->advance() != 0) break;
      ++taken;
    } while (taken < steps && reader_->frames_available() > 0);
    // Frames are reported but the reader cannot advance: without this exit the loop would process
    // the same position again and again.
    if (taken == 0) break;
  }
  if (input_finished_ && final) {
    if (is_cancel_status(status_.load())) return 0;
    // The closing call is skipped for an item that already carries an error, so the earlier code
    // is not overwritten.
    if (current_item_result() == 0) {
      const int rc = procedure_->process(0, 1);
      if (rc != 0) set_item_result(index, rc);
    }
    return finish_evaluation();
  }
  return code;
}

std::int32_t pexainst_base::finish_evaluation() {
  eval_done_ = true;
  if (is_cancel_status(status_.load())) return 0;
  // With one item, index 0 is also the last and the status goes straight to final evaluated. With
  // three items, indexes 0 and 1 give part evaluated, the status final_process asks for.
  const bool last = data_ && data_->current_index() == data_->item_count() - 1;
  status_ = last ? status_final_evaluated : status_part_evaluated;
  if (call_back_) {
    log_debug("pexainst_base::compute_proc call_back_(%d,%d)", 2, 2);
    return call_back_(handle_, 2, 2, nullptr, user_data_);
  }
  if (procedure_ && procedure_->is_finished()) return 0;
  log_error("pexainst_base::compute_proc procedure have not finished!");
  return rc_of(scom::ec::fail);
}

std::int32_t pexainst_base::final_process() {
  lock_t g(inst_lock_);
  if (status_.load() != status_part_evaluated) return check_status(status_part_evaluated);
  if (!data_) return rc_of(scom::ec::data_mngr_null);
  data_->select_item(0);
  const int count = data_->item_count();
  if (count < 2) {
    // GBK: "The current evaluation mode is not supported!"
    log_error("pexainst_base::final_process: \xB5\xB1\xC7\xB0\xC6\xC0\xB2\xE2\xB7\xBD\xCA\xBD\xB2\xBB\xD6\xA7\xB3\xD6\xA3\xA1");
    return rc_of(scom::ec::not_supported);
  }
  char category[k_max_param_text + 1] = {};
  get_param("category", category);
  orvo_cfg_mngr* store = cfg_store();
  const int configured = store ? store->item_index_count(category) : 0;
  std::int32_t rc = 0;
  // The final pass of one item runs on the item's procedure: the one the instance holds for the
  // item's flow, else a new one.
  auto final_item = [&](int index) -> std::int32_t {
    std::int32_t r = data_->select_item(index);
    if (r == 0) r = load_store_sets(category, index, "pexainst_base::final_process");
    if (r != 0) return r;
    auto held = procedures_.find(flow_.key);
    if (held != procedures_.end()) {
      procedure_ = held->second;
    } else {
      r = create_procedure();
      if (r != 0) return r;
    }
    return procedure_ ? procedure_->process(0, 1) : 0;
  };
  // Items up to the configured count are left out here, and item 0 is kept for last and run only
  // if the others succeeded. With configured 2 and five items the order is 3, 4, 0.
  for (int i = configured + 1; i < count && rc == 0; ++i) {
    rc = final_item(i);
    if (rc != 0) log_error("pexainst_base::final_process() return 0x%x at item_index %d", rc, i);
  }
  if (rc == 0) {
    rc = final_item(0);
    if (rc != 0) log_error("pexainst_base::final_process() return 0x%x at item_index %d", rc, 0);
  }
  status_ = status_final_evaluated;
  return rc;
}

// ---- cancelling ---------------------------------------------------------------------------------

std::int32_t pexainst_base::cancel() {
  log_info("pexainst_base::cancel instance status is %d", status_.load());
  return cancel_evaluation("pexainst_base::cancel");
}

std::int32_t pexainst_base::cancel_evaluation(const char* who) {
  lock_t g(inst_lock_);
  const std::int32_t s = status_.load();
  if (is_cancel_status(s)) return 0;
  if (s != status_paper_given && s != status_evaluating) return check_status(status_evaluating);
  // The status changes before the instance is removed, so a compute_proc still running sees it at
  // its next poll and stops. Both callbacks run with inst_lock_ held; the lock is recursive, so a
  // callback may call back into the instance on this thread.
  status_ = status_cancelling;
  if (call_back_) {
    log_debug("%s call_back_(%d,%d)", who, 2, 4);
    call_back_(handle_, 2, 4, nullptr, user_data_);
  }
  inst_scheduler::instance().remove(this);
  status_ = status_cancelled;
  if (call_back_) {
    log_debug("%s call_back_(%d,%d)", who, 2, 5);
    call_back_(handle_, 2, 5, nullptr, user_data_);
  }
  return 0;
}

}  // namespace pexa
