#pragma once
// A small ring of feature frames that adds deltas and accelerations by linear regression and
// hands each frame on as soon as its three parts are known (DELTAWINDOW + ACCELERATEWINDOW
// frames after it was pushed; flush hands on the rest, replicating the last frame).
#include <cstdint>

struct mfcc_cfg;

namespace mfcc_ns {

// One slot of the ring: the statics, the deltas and the accelerations of one frame vector, which
// lie back to back (stat addresses the whole vector).
struct frame_record {
  float* stat;
  float* delta;
  float* accel;
};

// Receives each finished frame and the owner given with it; its result is ignored.
using mfcc_frame_callback = int (*)(frame_record* frame, void* owner);

class param_buffer {
 public:
  param_buffer() = default;
  virtual ~param_buffer();
  param_buffer(const param_buffer&) = delete;
  param_buffer& operator=(const param_buffer&) = delete;

  // Set 0 takes NUMCEPS and the MFCC windows, set 1 FTBKNUMCEPS and the filter-bank windows
  // (0x80000000 "FAIL" for another set); a null record keeps the current settings. Derives the
  // sizes, clears the positions and allocates the ring: 0, or 513 "申请内存".
  int init(const mfcc_cfg* cfg, int set);
  int alloc();
  void release();
  // Code 0 delta window, 1 acceleration window, 3 S (the static count minus one; D follows);
  // 6 "无效参数" for another code, a window below 1, or a value the allocated ring cannot hold
  // (the ring is never resized here).
  int set_value(int code, int value);
  int get_value(int code, int* out) const;
  void reset();
  void set_callback(mfcc_frame_callback cb, void* owner) {
    callback_ = cb;
    owner_ = owner;
  }

  // Copies S + 1 statics into the next slot and finishes what the new frame makes complete.
  int push_frame(const float* statics);
  // Finishes and hands on every frame still held; all positions back to 0.
  int flush();

  int statics() const { return s_ + 1; }
  int dim() const { return d_; }
  int delta_window() const { return dw_; }
  int accel_window() const { return aw_; }
  int ring_size() const { return r_; }

 private:
  int wrap(int x) const { return ((x % r_) + r_) % r_; }
  // Regression of slot c's group `from` into group `to` (0 statics, 1 deltas, 2 accelerations)
  // over window win with divisor div; forward slots past `last` are replaced by last when
  // last >= 0, backward slots before the oldest kept one by the oldest.
  void regress(int c, int from, int to, int win, float div, int last);
  void emit(int slot);

  int s_ = 12;
  int d_ = 39;
  int dw_ = 2;
  int aw_ = 2;
  int r_ = 9;
  float nd_ = 10.0f;
  float na_ = 10.0f;
  int oldest_ = 0;
  int write_ = 0;
  int delta_due_ = 0;
  int accel_due_ = 0;
  void* owner_ = nullptr;
  mfcc_frame_callback callback_ = nullptr;
  frame_record* ring_ = nullptr;  // r_ records, then r_ vectors of d_ floats
  int ring_r_ = 0;                // the ring's slot count and width as allocated
  int ring_d_ = 0;
};

}  // namespace mfcc_ns
