#pragma once
// The common implementation of the evaluation instance interface. It holds everything an
// instance owns (data manager, procedures, audio buffer, parameters, flow, configuration unit,
// locks, the three semaphore records of the worker, the valid-data filter, per-item results),
// builds the evaluation data of a category (create_eval_data) and gives every operation a base
// version; the evaluation instance derives from it and replaces most of them. It is also the
// scheduler's client: a worker thread takes it with compute_lock and runs compute_proc once per
// appended chunk.
//
// Locks: the instance lock guards every state change; the worker holds the compute lock for a
// whole pass and never takes the instance lock. Order: instance lock, then compute lock.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "audio/format/audio_format.h"
#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/control/ifaces/pcd_if.h"
#include "engine/control/inst/pexainst_i.h"
#include "engine/data/params/param_set.h"
#include "engine/control/sched/inst_scheduler.h"
#include "engine/data/audio_buffer.h"
#include "engine/data/valid_data_filter.h"
#include "engine/framework/cfgunit.h"
#include "platform/base/mutex.h"

namespace usm {
struct user_model_t;
}

namespace pexa {

// Serialised form of a one-item evaluation: a 16-byte head (CRC of the payload, version, code,
// payload length; little-endian) followed by the data manager's binary form of the tree.
struct inst_blob_head {
  std::uint32_t crc;
  std::uint32_t version;
  std::uint32_t code;
  std::uint32_t length;
};
static_assert(sizeof(inst_blob_head) == 16);
constexpr std::uint32_t k_inst_blob_version = 0x00040100u;
constexpr std::uint32_t k_inst_blob_code = 0x821FDF8Au;

// Most audio the instance's buffer holds: 20,971,520 bytes.
constexpr std::uint32_t k_max_audio_bytes = 0x1400000u;
// The longest answer an instance takes: 180 s (one and a half times the longest answer time a
// paper sets, as the engine host's bound), 5,760,000 bytes of 16 kHz 16-bit mono audio; a chunk
// past it is refused with 7 as one past the buffer's bound, so that no caller, in process or
// through the host, holds an evaluation for longer audio.
constexpr std::uint32_t k_max_answer_seconds = 180;
constexpr std::uint32_t k_max_answer_bytes = k_max_answer_seconds * static_cast<std::uint32_t>(audio::kSpeechByteRate);
static_assert(k_max_answer_bytes < k_max_audio_bytes);

class pexainst_base : public pexainst_i, public sched_client {
 public:
  pexainst_base();
  ~pexainst_base() override;
  pexainst_base(const pexainst_base&) = delete;
  pexainst_base& operator=(const pexainst_base&) = delete;

  std::int32_t init() override;
  std::int32_t fini() override;
  std::int32_t reset() override;
  void set_status(std::int32_t status) override;
  std::int32_t status() override { return status_.load(); }
  std::int32_t check_status(std::int32_t expected) override;
  void set_exception(std::int32_t code) override { exception_.store(code); }
  std::int32_t check_exception() override;
  void set_data_mgr(eva_data_mgr_i* data) override { data_ = data; }
  eva_data_mgr_i* data_mgr() override { return data_; }
  std::int32_t set_param(const char* name, const char* value, int value_length) override;
  std::int32_t get_param(const char* name, char* out) override;
  std::int32_t input_begin(const char* paper, int length) override;
  std::int32_t set_file_name(const char* name) override;
  std::int32_t input_append(const void* data, int length) override;
  std::int32_t input_finish() override;
  std::int32_t final_process() override;
  std::int32_t get_serialize_size(int* size) override;
  std::int32_t serialize(char* buffer, int size) override;
  std::int32_t unserialize(const char* buffer, int size) override;
  void set_callback(pxe_callback callback) override { call_back_ = callback; }
  pxe_callback callback() override { return call_back_; }
  void set_handle(std::uint32_t handle) override { handle_ = handle; }
  std::uint32_t handle() override { return handle_; }
  void set_user_data(void* user_data) override { user_data_ = user_data; }
  void* user_data() override { return user_data_; }
  std::uint8_t api_flag() override { return api_flag_.load(); }
  void set_api_flag(std::uint8_t flag) override { api_flag_.store(flag); }
  bool ready_to_begin() override { return true; }
  bool ready_to_finish() override { return true; }
  std::int32_t compute_proc(bool final) override;
  std::int32_t compute_lock(bool take) override;
  bool try_compute_lock() override;
  sp::sem_event& input_event() override { return input_event_; }
  sp::sem_event& finish_event() override { return finish_event_; }
  sp::sem_event& done_event() override { return done_event_; }
  std::int32_t get_result_bin(char* buffer, int length, int reserved) override;
  std::int32_t get_result_bin_size(int* size) override;
  std::int32_t get_result(int item, int sentence, int word, int syllable, int phone, tagPXEScoreResult* score,
                          char* text, int text_capacity, int* pron_error, int* exception, std::uint32_t* time_begin,
                          std::uint32_t* time_end) override;
  std::int32_t get_result_ex(const sub_level* level, const char* type, char* buffer, int length,
                             int reserved) override;
  std::int32_t get_result_xml_size(int* size) override;
  std::int32_t get_result_xml(char* buffer, int length) override;
  std::int32_t bind_usermodel(int model_id, int reserved) override;
  std::int32_t save_usermodel(const char* file_name, const char* identification) override;
  void set_controller(pexactlr_i* controller) override { pexactlr_ = controller; }
  std::int32_t cancel() override;
  std::int32_t parse_paper(const char* text, int length, char* out1, int* out1_size, char* out2, int* out2_size,
                           void* module_manager) override;

  // Builds the evaluation data of the category: the data manager's tree for the category, then
  // on every item node the flow flag 1, "type" "study", "lan" "en", "version" (the product version
  // of the engine interface library, empty when unreadable) and a "NODE_USER_MODEL" child bound to
  // the user-model helper; every item's result becomes 0. 1570 without a data manager; the code
  // of a failed flow-flag write; else the code of the last "version" write (0 without items).
  std::int32_t create_eval_data(const char* category);

  // The name of a flow's result node ("NODE_RESULT" when the category names none); see
  // unit_results::result_node_name.
  std::int32_t result_node_name(const char* flow, std::string* out);

  // The procedure of the instance's flow: reused when the instance holds one under the flow's key
  // (on a one-item paper), else made by the procedure manager; then given the data manager, the
  // callback trampoline and this instance. 1538 without a procedure manager, 23 for an empty flow.
  std::int32_t create_procedure();

  // What a procedure calls to notify the client: the client's callback with the instance handle,
  // the three values and the user data. 0 when no callback is set.
  static int callback_trampoline(int a, int b, int c, void* instance);

  // Observation for the evaluation instance and the tests.
  pcd::procedure_i* procedure() const { return procedure_; }
  pcd::pcd_mngr_i* pcd_mngr() const { return pcd_mngr_; }
  audio_buffer& audio() { return audio_; }
  param_set& params() { return params_; }
  pcd_set& flow() { return flow_; }
  cfgunit_ini* unit() { return unit_.get(); }
  heap_mgr& heap() { return heap_; }
  std::map<std::int32_t, std::int32_t>& item_results() { return item_results_; }
  bool input_finished() const { return input_finished_.load(); }
  bool eval_done() const { return eval_done_.load(); }
  bool valid_data_switch() const { return valid_switch_; }
  void set_valid_data_switch(bool on) { valid_switch_ = on; }
  std::int32_t last_chunk_ms() const { return last_chunk_ms_.load(); }

 protected:
  // The end of an evaluation pass on the worker: the pass-ended flag, the status (3 on the last
  // item, else 2, untouched while cancelling), then the client's callback (2, 2).
  std::int32_t finish_evaluation();
  // The item results of the current item (0 when none is recorded).
  std::int32_t current_item_result();
  // Copies the category's parameters ("param") and module list ("module") of the parameter
  // store's node of (category, index) into the instance; logs and returns a failure.
  std::int32_t load_store_sets(const char* category, int index, const char* who);
  // Makes the instance's configuration unit a copy of the holder's unit at path.
  std::int32_t copy_config_unit(const char* path);
  // The data tree's root, created for the parameter store's first category when missing.
  std::int32_t ensure_root(const char* who);
  // The second half of input_begin: deciphers the paper into the paper node (setting *accepted,
  // when given, once it deciphered), stores "content_size", opens the procedure and runs its
  // first pass, then status 6, fresh semaphore records and the instance queued. `who` names the
  // caller in log lines.
  std::int32_t give_paper(const char* who, DOMElement* node, const char* paper, int length, bool* accepted);
  // The pools of the data tree (its root's "heap_mgr"), else the instance's own.
  heap_mgr* tree_heap();
  // Writes the text attributes and the user-model node of one item (steps after the flow flag in
  // create_eval_data); the result of the "version" write.
  std::int32_t mark_item(DOMElement* item, const std::string& version);
  // Binds the audio nodes, checks and strips the header of a first chunk and writes the chunk
  // into the audio buffer (through the valid-data filter when the switch is set).
  std::int32_t append_audio(const char* data, int length);
  void set_item_result(std::int32_t index, std::int32_t code);
  // The texts of the extended results: pitch values of the unit's tone span from the item's
  // normalised pitch (plus the item's "user_pitch_bias"), or the syllables' content and symbol.
  std::int32_t result_ex_pitch(const sub_level& level, std::string* out);
  std::int32_t result_ex_text(const sub_level& level, std::string* out);
  // Serialising needs a data manager, a one-item paper and the final status.
  std::int32_t serial_check();
  // The rules both instances share; where a rule logs, `who` names the caller in the log line.
  // The refusal check_status gives for `status` when `expected` was wanted (0 when they agree):
  // a busy, evaluated, cancelling, cancelled or invalid status names itself, else the expected
  // status names what is missing.
  static std::int32_t status_refusal(std::int32_t status, std::int32_t expected);
  // The product version of the engine interface library in the engine's bin folder; empty when
  // the file or its version is missing.
  static std::string interface_version();
  // Cancels a paper-given or evaluating instance: status 4, callback (2, 4), out of the
  // scheduler's queue, status 5, callback (2, 5). 0 when already cancelling or cancelled, else
  // the refusal of check_status(2). Takes the instance lock.
  std::int32_t cancel_evaluation(const char* who);
  // A chunk of input needs a length of at least 0, a paper given or an evaluation running, and a
  // data manager; the refusal, or 0. The caller holds the instance lock.
  std::int32_t append_refusal(int length);
  // After a chunk was taken: input is open again, the status is evaluating, the worker is woken.
  void chunk_taken();
  // The wave header of a first chunk must say 16 kHz, 16 bits, mono: 0 with the header bytes to
  // strip in *skip (44, 58, 60 or 0), or the refusal (`no_header` when no header can be read).
  std::int32_t check_first_chunk(const char* who, const char* data, int length, std::int32_t no_header, int* skip);
  // Refuses a chunk that would take the audio past k_max_answer_bytes (within k_max_audio_bytes).
  std::int32_t check_audio_room(const char* who, int length);
  // input_finish needs an evaluation running whose input is not finished yet; the refusal, or 0.
  std::int32_t finish_refusal(const char* who);
  // set_param needs a name and a value (null only when empty) of at most 128 characters, and an
  // instance that is neither evaluating nor cancelling or cancelled; the refusal, or 0.
  std::int32_t param_refusal(const char* who, const char* name, const char* value, int value_length);
  // Takes the parameter store's flow (configuration unit, parameters, module list) into the
  // instance; inst_init_failed when the store is not set up.
  std::int32_t take_store_flow(const char* who);
  std::int32_t release_procedures();
  // Fills the data-manager holder from the "data_mngr" module (null when it cannot be had).
  void acquire_data_mgr();

  eva_data_mgr_i* data_ = nullptr;
  pcd::procedure_i* procedure_ = nullptr;
  pcd::pcd_mngr_i* pcd_mngr_ = nullptr;
  pxe_callback call_back_ = nullptr;
  void* user_data_ = nullptr;
  pexactlr_i* pexactlr_ = nullptr;
  audio_buffer audio_;
  param_set params_;
  pcd_set flow_;  // module list and procedure key
  std::atomic<std::int32_t> status_{status_idle};
  std::unique_ptr<cfgunit_ini> unit_;
  usm::user_model_t* user_model_ = nullptr;  // the evaluation instance's user-model helper
  // The state above is changed under the instance lock and read by the compute pass under the
  // compute lock (a pass runs between the changes); the analysis cannot express a field guarded so,
  // and checks only the order.
  vek::RecursiveMutex inst_lock_;
  vek::RecursiveMutex compute_lock_ ACQUIRED_AFTER(inst_lock_);
  sp::sem_event input_event_;
  sp::sem_event finish_event_;
  sp::sem_event done_event_;
  std::atomic<std::uint8_t> api_flag_{0};
  std::atomic<bool> input_finished_{false};
  std::atomic<bool> no_audio_yet_{true};
  std::atomic<bool> eval_done_{false};
  std::atomic<std::int32_t> exception_{0};
  std::int32_t silence_run_ = 0;
  std::atomic<std::int32_t> last_chunk_ms_{0};
  heap_mgr heap_;  // the instance's own pools (paper buffer, private attributes)
  ring_reader<short>* reader_ = nullptr;  // the compute reader "audio" (kind 1)
  std::uint32_t handle_ = 0;
  valid_data_filter filter_;  // state, buffer and counters of the valid-data filter
  bool valid_switch_ = true;
  std::map<std::string, pcd::procedure_i*> procedures_;
  std::map<std::int32_t, std::int32_t> item_results_ GUARDED_BY(results_lock_);
  vek::Mutex results_lock_;  // item results are written by the worker and read by the client
};

}  // namespace pexa
