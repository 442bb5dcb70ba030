#pragma once
// The DNN scorer over the neural library netcalc: it turns a stream of feature frames into one
// vector of network outputs per frame, splicing a window of window_size frames around each frame,
// handing the windows to netcalc (which computes four at a time), computing every frame, every
// mutil_frame-th frame (a network that scores several frames at once) or every second frame (skip
// mode), and padding the outputs of the first and last frames, which have no full window. It also
// carries the score operations of the scorers (score_ops.h) over its resource's prior.
//
// Calling order: load_res, optionally a bias operation, set_decode_shift, init_hidden_output (the
// hidden-layer output only), start, one frame operation per frame (the same one and the same
// produced counter for the whole run, the last frame flagged), stop, unload_res. The produced
// counter is the caller's: the number of output frames, from frame 0 of the run, whose buffers
// hold their final values; the caller's output buffers (out_stride floats, or ex_stride int16)
// must live until the run ends.
//
// Every operation that calls netcalc answers 48 "加载模块失败" with its "mlp::<op> loading "<path>"
// is failed!" line when the library did not load or lacks an entry point the operation needs. Log
// lines go to the module's logger (error level). One thread at a time; no locks.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/nn/netcalc/netcalc_api.h"
#include "engine/speech/scorers/score_ops.h"

namespace sres {
class dbn_res_i;
}

namespace mlp_ns {

class mlp_lib;

// The scorer interface: 22 slots in this order.
class mlp_i {
 public:
  virtual ~mlp_i() = default;                                                                      // 0
  virtual int load_res(sres::dbn_res_i* res, sres::dbn_res_i* res_sse2) = 0;                         // 1
  virtual int unload_res() = 0;                                                                      // 2
  virtual int start() = 0;                                                                           // 3
  virtual int stop() = 0;                                                                            // 4
  virtual int restart() = 0;                                                                         // 5
  virtual int process_frame(const float* frame, float* out, int* produced, bool last) = 0;           // 6
  virtual int skip_process_frame(const float* frame, float* out, int* produced, bool last) = 0;      // 7
  virtual int skip_parity() const = 0;                                                               // 8
  virtual int set_dnn_bias(const float* values, int count) = 0;                                      // 9
  virtual int get_dnn_bias(std::int32_t** fixed, float** values, int* count) = 0;                    // 10
  virtual int add_dnn_bias(const float* values, int count) = 0;                                      // 11
  virtual int log_softmax_range(const float* in, float* out, float scale, int first, int last) = 0;  // 12
  virtual int log_softmax(const float* in, float* out, float scale, int count) = 0;                  // 13
  virtual void score_frame(float* post, float* score, int first, const dbn_param& param) = 0;        // 14
  virtual void prior_subtract_range(const float* in, float* out, int count, int first, float a, float b,
                                    float c) = 0;                                                    // 15
  virtual void prior_subtract(const float* in, float* out, int count, float a, float b, float c) = 0;  // 16
  virtual void append_max(const float* in, float* out, int index, float offset) = 0;                 // 17
  virtual void set_decode_shift(int shift) = 0;                                                      // 18
  virtual int init_hidden_output(MLPHid2OutParam* record) = 0;                                       // 19
  virtual int process_frame_ex(const float* frame, std::int16_t* out, int* produced, bool last) = 0; // 20
  virtual int skip_process_frame_ex(const float* frame, std::int16_t* out, int* produced, bool last) = 0;  // 21
};

class mlp final : public mlp_i {
 public:
  // A scorer over the process's netcalc binding, or over lib (tests).
  mlp();
  explicit mlp(mlp_lib* lib);
  // Frees the buffers; a decode instance or resource still held is released too.
  ~mlp() override;
  mlp(const mlp&) = delete;
  mlp& operator=(const mlp&) = delete;

  // Takes res_sse2 when the processor needs it (mlp_lib::needs_sse2_res), else res: 0; 48 while a
  // resource is held; 1294 "资源不存在" for a null resource ("mlp::load_res mlp res "dbn_res" is
  // NULL", or "dbn_res_sse2"); 1281 "加载资源" when netcalc refuses the blob; 513 "申请内存" when
  // the buffers cannot be had (nothing held then). Strides: fea_dim and output_size raised to the
  // next multiple of 8 strictly above (40 gives 48).
  int load_res(sres::dbn_res_i* res, sres::dbn_res_i* res_sse2) override;
  // 0 with the resource released (a started run is stopped first); 48 with nothing held; 1281
  // when netcalc refuses (the resource kept).
  int unload_res() override;
  // A new decode instance and a new run: 0; 48 with nothing held; 0x80000000 when netcalc fails.
  int start() override;
  // 0 (also without a decode instance); 48 with nothing held; 0x80000000 when netcalc fails (the
  // instance kept).
  int stop() override;
  int restart() override;
  // One frame (fea_dim floats; null counts as zeros) and its output buffer: 0; 17 "没有初始化"
  // before start; 0x80000000 when netcalc fails (the frame stays in the window and the output
  // list, the frame count does not advance).
  int process_frame(const float* frame, float* out, int* produced, bool last) override;
  int skip_process_frame(const float* frame, float* out, int* produced, bool last) override;
  int skip_parity() const override { return skip_parity_; }
  int set_dnn_bias(const float* values, int count) override;
  int get_dnn_bias(std::int32_t** fixed, float** values, int* count) override;
  int add_dnn_bias(const float* values, int count) override;
  int log_softmax_range(const float* in, float* out, float scale, int first, int last) override;
  int log_softmax(const float* in, float* out, float scale, int count) override;
  void score_frame(float* post, float* score, int first, const dbn_param& param) override;
  void prior_subtract_range(const float* in, float* out, int count, int first, float a, float b, float c) override;
  void prior_subtract(const float* in, float* out, int count, float a, float b, float c) override;
  void append_max(const float* in, float* out, int index, float offset) override;
  void set_decode_shift(int shift) override { decode_shift_ = shift; }
  int init_hidden_output(MLPHid2OutParam* record) override;
  int process_frame_ex(const float* frame, std::int16_t* out, int* produced, bool last) override;
  int skip_process_frame_ex(const float* frame, std::int16_t* out, int* produced, bool last) override;

  int in_stride() const { return in_stride_; }
  int out_stride() const { return out_stride_; }
  int ex_stride() const { return ex_stride_; }
  int decode_shift() const { return decode_shift_; }
  bool holds_resource() const { return held_; }
  bool started() const { return decode_ != 0; }
  sres::dbn_res_i* resource() const { return res_; }

 private:
  enum class form { every, skip };
  // The 48 of an operation that needs the library (and the entries given): logs its line.
  bool library_ready(const char* op, std::initializer_list<int> entries) const;
  int run_frame(const float* frame, float* out, std::int16_t* out_ex, int* produced, bool last, form f);
  template <class Call>
  int bias_call(const char* op, const char* export_name, int entry, Call call);
  void free_buffers();
  int width() const;
  const float* prior() const;

  mlp_lib* lib_;
  std::uint64_t decode_ = 0;
  sres::dbn_res_i* res_ = nullptr;
  MLPResource* net_ = nullptr;
  bool held_ = false;
  float* window_a_ = nullptr;
  float* window_b_ = nullptr;
  float* window_c_ = nullptr;
  bool ping_ = false;
  int frame_count_ = 0;
  int next_centre_ = 0;
  int fea_dim_ = 0;
  int output_size_ = 0;
  int window_ = 0;
  int in_stride_ = 0;
  int out_stride_ = 0;
  std::vector<float*> outputs_;
  int skip_parity_ = 0;
  int decode_shift_ = 5;
  int mutil_frame_ = 1;
  float* batch_ = nullptr;
  int fill_ = 0;
  // Where a window goes whose output is already final (skip mode, runs going on after a last).
  float* scratch_ = nullptr;
  std::int16_t* scratch_ex_ = nullptr;
  std::vector<std::int16_t*> outputs_ex_;
  std::int16_t* batch_ex_ = nullptr;
  int ex_stride_ = 0;
  bool head_padded_ = false;
};

}  // namespace mlp_ns
