#pragma once
// The evaluation instance interface: one object per scoring task, created and driven by the
// engine controller on behalf of the engine interface. Every operation returns an engine code
// (0 success) unless it says otherwise. The operations are listed in the order of the interface's
// virtual table.
#include <cstdint>

#include "engine/framework/if_base.h"
#include "engine/framework/sem_event.h"

struct tagPXEScoreResult;
class eva_data_mgr_i;

namespace pexa {

class pexactlr_i;

// Instance status.
enum inst_status : std::int32_t {
  status_idle = 0,              // initialised, parameters may be set, no paper given
  status_evaluating = 1,        // audio has arrived, the worker evaluates
  status_part_evaluated = 2,    // a pass ended on an item that is not the paper's last
  status_final_evaluated = 3,   // a pass ended on the last item (or the final pass): results ready
  status_cancelling = 4,
  status_cancelled = 5,
  status_paper_given = 6,       // paper accepted and procedure opened; waiting for audio
  status_invalid = 7,           // only reported
};

// The client's callback: (instance handle, event class, event value, reserved (null), user data).
// The instance calls it with class 2 and value 2 (a pass ended), 4 (cancelling) or 5 (cancelled).
// The user data is the client's pointer, handed back unchanged.
using pxe_callback = int (*)(std::uint32_t handle, int event_class, int event_value, void* reserved,
                             void* user_data);

// A unit address for extended results: item, sentence, word, syllable, phone; -1 = not selected.
struct sub_level {
  std::int32_t item = -1;
  std::int32_t sentence = -1;
  std::int32_t word = -1;
  std::int32_t syllable = -1;
  std::int32_t phone = -1;
};

class pexainst_i : public sr::if_base {
 public:
  ~pexainst_i() override = default;                                                     // 0
  virtual std::int32_t init() = 0;                                                      // 1
  virtual std::int32_t fini() = 0;                                                      // 2
  virtual std::int32_t reset() = 0;                                                     // 3
  virtual void set_status(std::int32_t status) = 0;                                     // 4
  virtual std::int32_t status() = 0;                                                    // 5
  // 0 when the status is the expected one, else the code the current (or expected) status gives.
  virtual std::int32_t check_status(std::int32_t expected) = 0;                         // 6
  virtual void set_exception(std::int32_t code) = 0;                                    // 7
  virtual std::int32_t check_exception() = 0;                                           // 8
  virtual void set_data_mgr(eva_data_mgr_i* data) = 0;                                      // 9
  virtual eva_data_mgr_i* data_mgr() = 0;                                                   // 10
  virtual std::int32_t set_param(const char* name, const char* value, int value_length) = 0;  // 11
  // out holds at least 129 bytes (values are at most 128 characters).
  virtual std::int32_t get_param(const char* name, char* out) = 0;                      // 12
  virtual std::int32_t input_begin(const char* paper, int length) = 0;                  // 13
  virtual std::int32_t set_file_name(const char* name) = 0;                             // 14
  virtual std::int32_t input_append(const void* data, int length) = 0;                  // 15
  virtual std::int32_t input_finish() = 0;                                              // 16
  virtual std::int32_t final_process() = 0;                                             // 17
  virtual std::int32_t get_serialize_size(int* size) = 0;                               // 18
  virtual std::int32_t serialize(char* buffer, int size) = 0;                           // 19
  virtual std::int32_t unserialize(const char* buffer, int size) = 0;                   // 20
  virtual void set_callback(pxe_callback callback) = 0;                                 // 21
  virtual pxe_callback callback() = 0;                                                  // 22
  virtual void set_handle(std::uint32_t handle) = 0;                                    // 23
  virtual std::uint32_t handle() = 0;                                                   // 24
  virtual void set_user_data(void* user_data) = 0;                                      // 25
  virtual void* user_data() = 0;                                                        // 26
  virtual std::uint8_t api_flag() = 0;                                                  // 27
  virtual void set_api_flag(std::uint8_t flag) = 0;                                     // 28
  virtual bool ready_to_begin() = 0;                                                    // 29
  virtual bool ready_to_finish() = 0;                                                   // 30
  // One compute pass of the worker over the audio appended so far; final once the input ended.
  virtual std::int32_t compute_proc(bool final) = 0;                                    // 31
  // Enters (take) or leaves the compute lock; 0.
  virtual std::int32_t compute_lock(bool take) = 0;                                     // 32
  virtual bool try_compute_lock() = 0;                                                  // 33
  // The semaphore records the worker waits on (input, finish) and posts (done).
  virtual sp::sem_event& input_event() = 0;                                             // 34
  virtual sp::sem_event& finish_event() = 0;                                            // 35
  virtual sp::sem_event& done_event() = 0;                                              // 36
  virtual std::int32_t get_result_bin(char* buffer, int length, int reserved) = 0;      // 37
  virtual std::int32_t get_result_bin_size(int* size) = 0;                              // 38
  // The result of one unit (item, sentence, word, syllable, phone; -1 = the enclosing level):
  // its score record, its text (into text, which holds text_capacity bytes; a text that does not
  // fit is refused with 0x24 and nothing is copied), its pronunciation error, its speech
  // exception and its time span. Outputs not reached keep what the caller put there.
  virtual std::int32_t get_result(int item, int sentence, int word, int syllable, int phone,
                                  tagPXEScoreResult* score, char* text, int text_capacity, int* pron_error,
                                  int* exception, std::uint32_t* time_begin, std::uint32_t* time_end) = 0;  // 39
  virtual std::int32_t get_result_ex(const sub_level* level, const char* type, char* buffer, int length,
                                     int reserved) = 0;                                 // 40
  virtual std::int32_t get_result_xml_size(int* size) = 0;                              // 41
  virtual std::int32_t get_result_xml(char* buffer, int length) = 0;                    // 42
  virtual std::int32_t bind_usermodel(int model_id, int reserved) = 0;                  // 43
  virtual std::int32_t save_usermodel(const char* file_name, const char* identification) = 0;  // 44
  virtual void set_controller(pexactlr_i* controller) = 0;                              // 45
  virtual std::int32_t cancel() = 0;                                                    // 46
  // Parses a paper text with a text-processing instance made by module_manager into the
  // evaluation data and the two output buffers (sizes in/out).
  virtual std::int32_t parse_paper(const char* text, int length, char* out1, int* out1_size, char* out2,
                                   int* out2_size, void* module_manager) = 0;           // 47
  // Whether the last paper given was accepted.
  virtual bool paper_parsed() = 0;                                                      // 48
};

}  // namespace pexa
