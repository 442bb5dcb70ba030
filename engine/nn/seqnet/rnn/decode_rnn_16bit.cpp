/*
 * Runs a stack of recurrent layers with projection, and the output layer after it, in 16-bit fixed
 * point on blocks of up to four rows, one per stream. For each layer the stream histories are
 * loaded, four gate jobs run in parallel, the cell and output gate are worked out on the calling
 * thread, and the projected rows become the next layer's input. The output layer is then split
 * into one job per output frame. Jobs write to separate buffers or slices, and run_jobs waits for
 * them before the shared rows are changed.
 */
#include "engine/nn/seqnet/rnn/decode_rnn_16bit.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/nn/seqnet/dnn/dnn_steps.h"
#include "engine/nn/seqnet/rnn/decode_rnn_8bit.h"
#include "engine/nn/seqnet/rnn/fixpoint.h"
#include "engine/nn/seqnet/rnn/mlp_decode_rnn_inst.h"
#include "engine/nn/seqnet/rnn/rnn_stream_state.h"
#include "platform/base/mutex.h"

namespace seqnet {

namespace {
int e(std::int32_t word) { return fixp::exponent(word); }
const std::int16_t* s16(const void* p) { return static_cast<const std::int16_t*>(p); }
const std::int32_t* s32(const void* p) { return static_cast<const std::int32_t*>(p); }
// Sums are formed in 64 bits and cut here, so an overflow wraps instead of being undefined signed
// arithmetic.
std::int32_t low32(std::int64_t v) { return static_cast<std::int32_t>(v); }
using dnn::shift32;

// A job's work, then its one-shot notification.
void complete_job(Tsk_i* t, int index) {
  t->svc(nullptr, index, nullptr, nullptr);
  {
    // done is set under the mutex the waiter holds while testing it, so the wake-up cannot fall
    // between its test and its sleep.
    vek::MutexLock g(t->mutex);
    t->done = true;
  }
  t->cond.notify_one();
}

constexpr int k_adapt_peep16 = 544;
}  // namespace

Thread_pool<Tsk_i>& lstm16_gate_pool() {
  static Thread_pool<Tsk_i> pool;
  return pool;
}
Thread_pool<Tsk_i>& lstm16_frame_pool() {
  static Thread_pool<Tsk_i> pool;
  return pool;
}

void start_lstm16_jobs(int threads) {
  // A pool that already has threads is left as it is, so a repeated call does not start it twice.
  for (Thread_pool<Tsk_i>* p : {&lstm16_gate_pool(), &lstm16_frame_pool()})
    if (p->thread_count() == 0) p->init(threads, complete_job, nullptr, false, false);
}

void stop_lstm16_jobs() {
  lstm16_gate_pool().stop_and_join();
  lstm16_frame_pool().stop_and_join();
}

int Decode_rnn_imp_16bit::job::svc(MlpDecoders*, int, task_callback, void*) {
  if (gate) owner->gate_job(index, layer, rows);
  else owner->frame_job(index, rows);
  return 0;
}

Decode_rnn_imp_16bit::Decode_rnn_imp_16bit(const kernel_set& k) : Decode_rnn_imp(k) {
  m16_ = static_cast<std::int16_t*>(zeroed_buffer(MLPDecodeRnnInst::k_gate_bytes));
  try {
    out32_ = static_cast<std::int32_t*>(zeroed_buffer(MLPDecodeRnnInst::k_gate_bytes));
    out16_ = static_cast<std::int16_t*>(zeroed_buffer(MLPDecodeRnnInst::k_gate_bytes));
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the earlier buffers
    // are released here. out16_ is allocated last and has nothing to release.
    std::free(m16_);
    std::free(out32_);
    throw;
  }
  for (job& j : gate_jobs_) j.owner = this;
  for (job& j : frame_jobs_) {
    j.owner = this;
    j.gate = false;
  }
}

Decode_rnn_imp_16bit::~Decode_rnn_imp_16bit() {
  std::free(m16_);
  std::free(out32_);
  std::free(out16_);
}

void Decode_rnn_imp_16bit::bind_buffers(MLPDecodeRnnInst& inst) {
  Decode_rnn_imp::bind_buffers(inst);
  if (inst.row_values() > rows_) {
    // The own buffers grow with the instance's rows (four rows of four-byte values each).
    const std::size_t bytes = 16 * static_cast<std::size_t>(inst.row_values());
    // The three new buffers are obtained before an old one is given up, so a failed allocation
    // leaves the old buffers and rows_ as they were.
    void* fresh[3] = {};
    try {
      for (void*& b : fresh) b = zeroed_buffer(bytes);
    } catch (...) {
      for (void* b : fresh) std::free(b);
      throw;
    }
    std::free(std::exchange(m16_, static_cast<std::int16_t*>(fresh[0])));
    std::free(std::exchange(out32_, static_cast<std::int32_t*>(fresh[1])));
    std::free(std::exchange(out16_, static_cast<std::int16_t*>(fresh[2])));
    rows_ = inst.row_values();
  }
  // These pointers are borrowed from the instance and not freed here; they have to be bound again
  // if its buffers move.
  for (int k = 0; k < 4; ++k) {
    gate16_[k] = static_cast<std::int16_t*>(inst.gates[0][k]);
    acc_[k] = static_cast<std::int32_t*>(inst.gates[1][k]);
    rec_[k] = static_cast<std::int32_t*>(inst.gates[2][k]);
  }
  product_ = static_cast<std::int32_t*>(inst.product);
  for (int p = 0; p < 10; ++p) {
    areas_[p] = reinterpret_cast<std::int16_t*>(inst.layer_areas[1 + p]);
    A_[p] = static_cast<std::int32_t*>(inst.states[0][p]);
    B_[p] = static_cast<std::int16_t*>(inst.states[1][p]);
  }
}

void Decode_rnn_imp_16bit::normalize_input(int N, int F, int width, int distance) {
  quantise_rows(*net_, input_rows_, N, F, width, distance);
}

void Decode_rnn_imp_16bit::run_jobs(Thread_pool<Tsk_i>& pool, job* jobs, int count) {
  // Without worker threads the jobs run one after another on the caller, with the same results
  // because they do not depend on each other.
  if (pool.thread_count() == 0) {
    for (int i = 0; i < count; ++i) complete_job(&jobs[i], 0);
    return;
  }
  for (int i = 0; i < count; ++i) {
    // done is still true from the previous run, so it must be cleared before the push; otherwise
    // the wait below could return before the job has run.
    jobs[i].done = false;
    pool.push(&jobs[i]);
  }
  for (int i = 0; i < count; ++i) {
    vek::MutexLock lock(jobs[i].mutex);
    jobs[i].cond.wait(lock, [&]() REQUIRES(jobs[i].mutex) { return jobs[i].done; });
  }
}

void Decode_rnn_imp_16bit::forward_layers(int N, task_callback callback, void* param, MlpTask** tasks) {
  const int K = net_->rec_count;
  // The layers run strictly in order, since gate_job of layer j reads the rows that layer j - 1
  // has just projected.
  for (int j = 0; j < K; ++j) {
    lstm_layer(N, j);
    if (j == 0) report_layer_pass(callback, param, tasks);
  }
  // The output layer holds the scores of several frames one after another: 6000 rows with an
  // out_width of 2000 make three jobs.
  const int jobs = net_->fc16[0].rows / net_->out_width;
  for (int f = 0; f < jobs; ++f) {
    frame_jobs_[f].index = f;
    frame_jobs_[f].rows = N;
  }
  run_jobs(lstm16_frame_pool(), frame_jobs_, jobs);
}

// Gates 0 and 1 scale the new input and the old cell, 2 is the output gate and 3 the tanh
// candidate. The products cover four rows whatever N is, so the buffers need room for four; the
// loop below then finishes the first N.
void Decode_rnn_imp_16bit::gate_job(int k, int j, int N) {
  const RnnNetRes& n = *net_;
  const LstmLayerRes& l = n.lstm16[j];
  const int in = l.input_width, c = l.cell_width, h = l.proj_width;
  const int B = e(n.e16_acc[j]), Fj = e(n.e16_rec[j]), D = e(n.e16_out[j]), A = e(n.e16_peep[j]);
  const int Et = e(n.e16_t), Es = e(n.e16_s);
  const std::int16_t* x = j == 0 ? reinterpret_cast<const std::int16_t*>(input_rows_) : areas_[j - 1];
  k_.matvec4x2_s16_s32(in, c, s16(l.W[k]), x, acc_[k]);
  // areas_[j] still holds the previous step's output here, loaded by lstm_layer, and is
  // overwritten by the projection once the four jobs are done.
  k_.matvec4x2_s16_s32(h, c, s16(l.U[k]), areas_[j], rec_[k]);
  const std::int32_t* bias = s32(l.bias[k]);
  const std::int16_t* peep = k < 2 ? s16(l.peep[k]) : nullptr;
  for (int r = 0; r < N; ++r)
    for (int v = 0; v < c; ++v) {
      const int i = r * c + v;
      const std::int32_t a = low32(static_cast<std::int64_t>(acc_[k][i]) + bias[v]);
      const std::int32_t u = rec_[k][i];
      // The output gate's peephole needs the new cell, which does not exist yet, so its input and
      // recurrent parts are left apart for lstm_layer to finish. The bits chosen for product_ must
      // match the any_adapt_ branch there.
      if (k == 2) {
        acc_[2][i] = a;
        product_[i] = any_adapt_ ? shift32(u, B - (Fj + D)) : u;
        continue;
      }
      std::int32_t t = low32(static_cast<std::int64_t>(a) + shift32(u, B - (Fj + D)));
      // The peephole product has A + Et bits and is moved to the B bits of the sum: with A = 10,
      // Et = 12 and B = 14 it is shifted right by 8. B_[j] is the tanh of the previous step's cell
      // at this point.
      if (peep) t = low32(static_cast<std::int64_t>(t) + shift32(static_cast<std::int64_t>(peep[v]) * B_[j][i], B - (A + Et)));
      gate16_[k][i] = k == 3 ? fixp::tanh16(Et, B, t) : fixp::sigmoid16(Es, B, t);
    }
}

void Decode_rnn_imp_16bit::lstm_layer(int N, int j) {
  const RnnNetRes& n = *net_;
  const LstmLayerRes& l = n.lstm16[j];
  const int c = l.cell_width, h = l.proj_width;
  const int B = e(n.e16_acc[j]), Fj = e(n.e16_rec[j]), D = e(n.e16_out[j]), A = e(n.e16_peep[j]);
  const int C = e(n.e16_proj[j]), E = e(n.e16_m[j]);
  const int Et = e(n.e16_t), Ec = e(n.e16_c), Es = e(n.e16_s);
  wait_layer(N, j);
  for (int r = 0; r < N; ++r) {
    const RnnStreamState* st = groups_[r].state;
    std::int16_t* row = areas_[j] + static_cast<std::ptrdiff_t>(r) * h;
    std::int32_t* cell = A_[j] + static_cast<std::ptrdiff_t>(r) * c;
    std::int16_t* th = B_[j] + static_cast<std::ptrdiff_t>(r) * c;
    // A row without history starts from zeros; the buffers are shared between calls and would
    // otherwise carry over another stream's values.
    if (st && st->has_history()) {
      std::memcpy(row, st->hist_output(j), 2u * static_cast<std::size_t>(h));
      std::memcpy(cell, st->hist_cell(j), 4u * static_cast<std::size_t>(c));
      std::memcpy(th, st->hist_tanh(j), 2u * static_cast<std::size_t>(c));
    } else {
      std::memset(row, 0, 2u * static_cast<std::size_t>(h));
      std::memset(cell, 0, 4u * static_cast<std::size_t>(c));
      std::memset(th, 0, 2u * static_cast<std::size_t>(c));
    }
  }
  for (int k = 0; k < 4; ++k) {
    gate_jobs_[k].index = k;
    gate_jobs_[k].layer = j;
    gate_jobs_[k].rows = N;
  }
  // The gate jobs read A_, B_ and areas_ as the previous step left them, so the loop that
  // overwrites them must stay after this call.
  run_jobs(lstm16_gate_pool(), gate_jobs_, 4);
  const std::int16_t* own_peep = s16(l.peep[2]);
  for (int r = 0; r < N; ++r) {
    // The group's own 16-bit output-gate peephole in a call with adaptation, else the layer's.
    const std::int16_t* peep_o = own_peep;
    if (any_adapt_ && groups_[r].adapt && groups_[r].adapt[k_adapt_peep16 + j])
      peep_o = reinterpret_cast<const std::int16_t*>(groups_[r].adapt[k_adapt_peep16 + j]);
    for (int v = 0; v < c; ++v) {
      const int i = r * c + v;
      // Cell: c(t) = g i + f (c(t-1) at the tanh bits), exponent Ec = Et + Es.
      const std::int64_t cell = static_cast<std::int64_t>(gate16_[3][i]) * gate16_[0][i] +
                                static_cast<std::int64_t>(gate16_[1][i]) * shift32(A_[j][i], Et - Ec);
      // The old cell drops from Ec to Et bits, and the gate's Es bits bring it back to Ec. With Et
      // = 12, Es = 14, Ec = 26, a cell of 1.0 (2^26) becomes 2^12, and a gate of 0.5 (2^13) gives
      // 2^25, which is 0.5.
      A_[j][i] = low32(cell);
      const std::int16_t tc = fixp::tanh16(Et, Ec, A_[j][i]);
      B_[j][i] = tc;
      // Output gate: the recurrent part with the peephole on tanh(c(t)) at Et + A(j), joined with
      // the input part at B(j).
      const std::int64_t pt = static_cast<std::int64_t>(peep_o[v]) * tc;
      // gate_job has already moved product_ to B bits in a call with adaptation; otherwise it is
      // still at Fj + D. Both branches bring it to Et + A.
      const std::int32_t x = any_adapt_ ? low32(shift32(product_[i], A - B + Et) + pt)
                                        : low32(shift32(product_[i], (Et + A) - (Fj + D)) + pt);
      const std::int32_t y = acc_[2][i];
      const int d = Et + A;
      // The two parts are added at the finer of the two scales. With d = 14 and B = 12, y = 4096
      // (1.0) becomes 16384, plus x = 8192 (0.5) is 24576, and the shift back by 2 gives 6144, or
      // 1.5 at 12 bits.
      const std::int32_t z = d >= B ? shift32(static_cast<std::int64_t>(shift32(y, d - B)) + x, -(d - B))
                                    : low32(static_cast<std::int64_t>(shift32(x, B - d)) + y);
      const std::int16_t o = fixp::sigmoid16(Es, B, z);
      m16_[i] = static_cast<std::int16_t>(shift32(static_cast<std::int64_t>(o) * tc, E - Es - Et));
    }
  }
  // Projection to this layer's 16-bit rows (exponent D(j)).
  k_.matvec4x2_s16_bias_rescale16(c, h, s16(l.proj), m16_, s32(l.proj_bias), static_cast<std::int8_t>(C + E),
                                  static_cast<std::int8_t>(C + E), static_cast<std::int8_t>(D), areas_[j]);
  // The new output, cell and tanh go back to the stream together, as the next step loads the three
  // as one state. This has to happen before signal_layer.
  for (int r = 0; r < N; ++r) {
    RnnStreamState* st = groups_[r].state;
    if (!st || !st->has_history()) continue;
    std::memcpy(st->hist_output(j), areas_[j] + static_cast<std::ptrdiff_t>(r) * h, 2u * static_cast<std::size_t>(h));
    std::memcpy(st->hist_cell(j), A_[j] + static_cast<std::ptrdiff_t>(r) * c, 4u * static_cast<std::size_t>(c));
    std::memcpy(st->hist_tanh(j), B_[j] + static_cast<std::ptrdiff_t>(r) * c, 2u * static_cast<std::size_t>(c));
  }
  signal_layer(N, j);
}

void Decode_rnn_imp_16bit::frame_job(int f, int N) {
  const RnnNetRes& n = *net_;
  const FcLayerRes& l = n.fc16[0];
  const int w = n.out_width, R = l.rows, K = n.rec_count;
  // Each job gets its own 4 * w sums, so parallel jobs do not overlap. Job 1 uses weight rows from
  // w on and fills columns w to 2w - 1 of each output row.
  std::int32_t* acc = out32_ + static_cast<std::ptrdiff_t>(f) * 4 * w;
  k_.matvec4x2_s16_s32(l.cols, w, s16(l.W) + static_cast<std::ptrdiff_t>(f) * w * l.cols, areas_[K - 1], acc);
  fixp::align_add(e(n.e16_fb), e(n.e16_fw) + e(n.e16_out[K - 1]), acc, s32(l.bias) + f * w, false, N, w, acc);
  for (int r = 0; r < N; ++r)
    fixp::requant16(e(n.e16_fb), 5, acc + r * w, w, out16_ + static_cast<std::ptrdiff_t>(r) * R + f * w);
}

void Decode_rnn_imp_16bit::put_outputs(MlpTask** tasks, int count) {
  // The row length passed here is the stride frame_job writes out16_ with, so the two must change
  // together.
  put_fixed_outputs(*net_, out16_, net_->fc16[0].rows, tasks, count);
}

}  // namespace seqnet
