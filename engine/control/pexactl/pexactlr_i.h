#pragma once
// The engine controller's interface: one object per process, published by the control module
// as "pexactlr". It creates and destroys the evaluation instances and hands out their handles,
// keeps the table of loaded user models and re-scores stored unit scores of a paper without
// audio. Every operation returns an engine code (0 success) unless it says otherwise. The
// operations are listed in the order of the interface's virtual table.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/framework/if_base.h"

// An instance handle: the slot of the instance table in bits 20-29 and the slot's sequence
// number in bits 0-19; 0 is never a handle.
using HPXEINST = std::uint32_t;

namespace pexa {

class pexainst_i;

// A loaded user model (speaker-adaptation model, a ".irp" file).
struct user_model_rec {
  std::string name;            // file name without folder and extension
  std::int32_t size = 0;       // content bytes
  std::vector<char> content;   // the file's bytes
};

class pexactlr_i : public sr::if_base {
 public:
  static const char* if_name() { return "pexactlr"; }
  ~pexactlr_i() override = default;                                                          // 0
  virtual std::int32_t init(unsigned int max_instances) = 0;                                 // 1
  virtual std::int32_t fini() = 0;                                                           // 2
  virtual std::int32_t clear() = 0;                                                          // 3
  virtual std::int32_t create_instance(HPXEINST* handle_out, pexainst_i** instance_out) = 0;  // 4
  virtual std::int32_t destroy_instance(HPXEINST handle) = 0;                                // 5
  // The instance's status; only for a handle get_inst resolves.
  virtual std::int32_t inst_status(HPXEINST handle) = 0;                                     // 6
  // The instance of the handle, or null (handle 0 or unknown).
  virtual pexainst_i* get_inst(HPXEINST handle) = 0;                                         // 7
  // Controller-wide parameter by name: *length is the buffer's size in, the value's length out.
  virtual std::int32_t get_param(const char* name, char* buffer, int* length) = 0;           // 8
  virtual std::int32_t load_usermodel(const char* file_name, int* handle_out, const char* identification,
                                      void* reserved) = 0;                                   // 9
  virtual std::int32_t unload_usermodel(int handle) = 0;                                     // 10
  // The record of a loaded model (valid until the model is unloaded), or 259.
  virtual std::int32_t check_user_model(int handle, user_model_rec** out) = 0;               // 11
  // Maps the total of count unit scores (0 to 5 each) through the paper's "score" mapping and
  // rescales each score by the same factor into out_scores.
  virtual std::int32_t update_score(const char* paper, int paper_length, const float* in_scores,
                                    float* out_scores, int count) = 0;                       // 12
};

}  // namespace pexa
