/*
 * Collects windows in a block of four input slots and runs the whole network over the block when
 * it is full or a window is marked last. Both transform calls go through take_window, which fills
 * a slot and notes where its result goes, and then run_batch, which picks the forward pass by the
 * network's kind, applies the output function, delivers and empties the slots. The integer passes
 * leave the last hidden layer's activations in one shared buffer and end in the same 16-bit output
 * layer; the float pass keeps to its own buffers. Working memory is allocated at creation and
 * reused by each batch.
 */
#include "engine/nn/ffnet/ffnet_module.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/nn/ffnet/ffnet_kernels.h"

namespace ffnet {

namespace {

// Tied to the kernels, which work on exactly four frames; it cannot be changed here alone.
constexpr int k_slots = 4;

void* aligned_zero(std::size_t bytes) {
  // std::aligned_alloc wants a size that is a multiple of the alignment, so 20 bytes become 32.
  bytes = (bytes + 15) / 16 * 16;
  // A request for nothing still gets a block, so a null result means only that memory ran out.
  if (bytes == 0) bytes = 16;
  void* p = std::aligned_alloc(16, bytes);
  // Zeroing matters for a first batch cut short by last: the kernels still read all four slots,
  // and the unfilled ones then hold zeros instead of indeterminate memory.
  if (p) std::memset(p, 0, bytes);
  return p;
}

}  // namespace

// The state of one module: the network it borrows and does not free, the windows waiting in the
// slots, and the buffers for the passes. Buffers that the network's kind does not use stay null.
struct dnn_module {
  const dnn_net* net = nullptr;
  int act_bits = 0;
  int acc_bits[k_max_layers] = {};
  int hidden_width = 0;  // p[L-2]
  float* norm = nullptr;            // c floats, zero beyond F x W
  void* input = nullptr;            // 4 x c (int16, or float for float networks)
  // Filled slots, and so also the index of the next free one.
  int count = 0;
  // A slot has either dest or dest_ex set, never both; run_batch reads from this which result the
  // caller wants.
  float* dest[k_slots] = {};
  std::int16_t* dest_ex[k_slots] = {};
  int* counter[k_slots] = {};
  float* outputs = nullptr;         // 4 x max(output width, last layer size)
  std::int16_t* hidden = nullptr;   // 4 x p[L-2]
  std::int32_t* acc = nullptr;      // 4 x work width
  std::int16_t* act16[2] = {};      // 4 x work width each
  std::uint8_t* act8[2] = {};
  std::int16_t* sums16 = nullptr;
  // Two are needed because the float product writes straight into one while it still reads the
  // previous layer's values from the other.
  float* actf[2] = {};
  int out_cols = 0;  // columns of the output block
};

// Multiplying fixed-point numbers adds their fractional bits. With wq[j] = 6 and act_bits = 7, a
// hidden layer on byte inputs gives 6 + 7 = 13, and a layer on 16-bit inputs gives 6 + 11 = 17.
// Layer 0 and the output layer of an 8-bit network take 16-bit inputs, hence the range test on j.
int dnn_acc_bits(const dnn_net& net, int j, int act_bits) {
  const bool eight = net.kind() == dnn_kind::int8_hidden && j >= 1 && j <= net.layers - 2;
  return net.wq[j] + (eight ? act_bits : k_act16_bits);
}

// Wraps instead of saturating: 1.0 gives 2048, but 20.0 gives 40960, which comes out as -24576.
std::int16_t dnn_to_q11(float v) {
  const double t = std::trunc(static_cast<double>(v) * 2048.0);
  // The test is negated so that NaN, which fails every comparison, also lands here. It also keeps
  // out values whose conversion to int64 would be undefined. A float of that size is a multiple of
  // 2^39, so its low 16 bits are zero anyway.
  if (!(std::fabs(t) < 4611686018427387904.0)) return 0;  // 2^62; NaN too
  const auto i = static_cast<std::int64_t>(t);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(i) & 0xFFFFu));
}

namespace {

// Also serves a module whose creation stopped halfway, since std::free ignores the pointers still
// null.
void free_buffers(dnn_module* m) {
  std::free(m->norm);
  std::free(m->input);
  std::free(m->outputs);
  std::free(m->hidden);
  std::free(m->acc);
  std::free(m->sums16);
  for (int i = 0; i < 2; ++i) {
    std::free(m->act16[i]);
    std::free(m->act8[i]);
    std::free(m->actf[i]);
  }
}

// The 16-bit and 8-bit products by the kernels the network was built for.
void matvec16(const dnn_net& net, int n, int rows, const std::int16_t* w, const std::int16_t* x, std::int32_t* out) {
  // The choice is read from the network, so modules over the same network use the same kernels.
  if (net.plain_product) dnn_matvec4_s16_plain(n, rows, w, x, out);
  else dnn_matvec4_s16_ssse3(n, rows, w, x, out);
}
void matvec8(const dnn_net& net, int n, int rows, const std::int8_t* w, const std::uint8_t* x, std::int16_t* out) {
  if (net.plain_product) dnn_matvec4_u8s8_plain(n, rows, w, x, out);
  else dnn_matvec4_u8s8_ssse3(n, rows, w, x, out);
}

// The output layer's accumulators (four frames of size[L-1]) into floats: acc * 2^-B, formed in
// double precision and rounded once.
void outputs_from_acc(dnn_module* m) {
  const dnn_net& net = *m->net;
  const int last = net.layers - 1;
  const int rows = net.size[last];
  // A power of two, so the scaling itself loses nothing: with bq = 11 an accumulator of 3072
  // becomes 1.5. Frames lie rows apart in acc but out_cols apart in outputs, which is why the two
  // indices differ.
  const double unit = std::ldexp(1.0, -net.bq[last]);
  for (int f = 0; f < k_slots; ++f)
    for (int r = 0; r < rows; ++r)
      m->outputs[static_cast<std::size_t>(f) * m->out_cols + r] =
          static_cast<float>(static_cast<double>(m->acc[static_cast<std::size_t>(f) * rows + r]) * unit);
}

// The output layer over the 16-bit activations of the last hidden layer (in m->hidden).
void output_layer16(dnn_module* m) {
  const dnn_net& net = *m->net;
  const int last = net.layers - 1;
  // Uses size and not padded, unlike the hidden layers, so the frames in acc lie size[last] apart,
  // as outputs_from_acc expects.
  matvec16(net, net.cols[last], net.size[last], static_cast<const std::int16_t*>(net.weights[last]), m->hidden, m->acc);
  // Brings the sums to the bias's exponent before adding: with 17 bits in the accumulator and bq =
  // 20 each sum is multiplied by 8. It has to come before outputs_from_acc, which divides by 2^bq.
  dnn_bias_shift_add(net.size[last], m->acc, net.bq[last], static_cast<const std::int32_t*>(net.biases[last]),
                     m->acc_bits[last]);
  outputs_from_acc(m);
}

void forward16(dnn_module* m) {
  const dnn_net& net = *m->net;
  const std::int16_t* x = static_cast<const std::int16_t*>(m->input);
  for (int j = 0; j < net.layers - 1; ++j) {
    // Activation frames are written padded[j] apart, and the next product looks for them cols[j +
    // 1] apart, so the two must be equal.
    const int rows = net.padded[j];
    matvec16(net, net.cols[j], rows, static_cast<const std::int16_t*>(net.weights[j]), x, m->acc);
    dnn_bias_shift_add(rows, m->acc, net.bq[j], static_cast<const std::int32_t*>(net.biases[j]), m->acc_bits[j]);
    // The last hidden layer goes to its own buffer, because the output layer reads it there and
    // run_batch delivers it from there to transform_ex callers.
    std::int16_t* y = j == net.layers - 2 ? m->hidden : m->act16[j % 2];
    dnn_sigmoid_q11(net.bq[j], rows, m->acc, y);
    x = y;
  }
  output_layer16(m);
}

void forward8(dnn_module* m) {
  const dnn_net& net = *m->net;
  // Layer 0: the 16-bit product, 8-bit activations.
  matvec16(net, net.cols[0], net.padded[0], static_cast<const std::int16_t*>(net.weights[0]),
           static_cast<const std::int16_t*>(m->input), m->acc);
  dnn_bias_shift_add(net.padded[0], m->acc, net.bq[0], static_cast<const std::int32_t*>(net.biases[0]), m->acc_bits[0]);
  // From here the activations are bytes with act_bits fractional bits: with act_bits = 7, an
  // activation of 0.5 is stored as 64.
  dnn_sigmoid_q8(net.bq[0], m->act_bits, net.padded[0], m->acc, m->act8[0]);
  const std::uint8_t* x = m->act8[0];
  // Hidden layers 1 .. L-2: the 8-bit product; the last of them gives 16-bit activations.
  for (int j = 1; j <= net.layers - 2; ++j) {
    const int rows = net.padded[j];
    matvec8(net, net.cols[j], rows, static_cast<const std::int8_t*>(net.weights[j]), x, m->sums16);
    // Widens the 16-bit sums to 32 bits while aligning them with the bias. dnn_module_create has
    // already checked that the shift between the two exponents lies in 0 .. 31.
    dnn_bias_shift_add_s16(rows, m->sums16, net.bq[j], static_cast<const std::int32_t*>(net.biases[j]),
                           m->acc_bits[j], m->acc);
    if (j == net.layers - 2) {
      // Back to 11 fractional bits, the format output_layer16 and the transform_ex callers read.
      dnn_sigmoid_q11(net.bq[j], rows, m->acc, m->hidden);
    } else {
      std::uint8_t* y = m->act8[j % 2];
      dnn_sigmoid_q8(net.bq[j], m->act_bits, rows, m->acc, y);
      x = y;
    }
  }
  output_layer16(m);
}

void forward_f32(dnn_module* m) {
  const dnn_net& net = *m->net;
  const float* x = static_cast<const float*>(m->input);
  for (int j = 0; j < net.layers; ++j) {
    const int rows = net.padded[j];
    float* y = m->actf[j % 2];
    dnn_matvec4_f32(net.cols[j], rows, static_cast<const float*>(net.weights[j]), x, y);
    dnn_bias_add_f32(rows, static_cast<const float*>(net.biases[j]), y);
    // The last layer stays linear here; run_batch applies the output function to it.
    if (j < net.layers - 1) dnn_sigmoid_f32(rows, y);
    x = y;
  }
  // The output block has a row of out_cols per frame.
  const int rows = net.size[net.layers - 1];
  for (int f = 0; f < k_slots; ++f)
    std::memcpy(m->outputs + static_cast<std::size_t>(f) * m->out_cols, x + static_cast<std::size_t>(f) * rows,
                static_cast<std::size_t>(rows) * sizeof(float));
}

// Runs the network over the four slots and delivers the first count of them.
void run_batch(dnn_module* m) {
  const dnn_net& net = *m->net;
  switch (net.kind()) {
    case dnn_kind::int16:
      forward16(m);
      break;
    case dnn_kind::int8_hidden:
      forward8(m);
      break;
    default:
      forward_f32(m);
      break;
  }
  // Only the filled slots get the output function, though the passes computed all four. Kind 0
  // leaves the values as they are, 1 maps each value by itself, and the remaining branch
  // normalises across the whole row.
  if (net.output_kind != 0)
    for (int s = 0; s < m->count; ++s) {
      float* y = m->outputs + static_cast<std::size_t>(s) * m->out_cols;
      if (net.output_kind == 1)
        for (int k = 0; k < net.out_width; ++k) y[k] = dnn_output_sigmoid(y[k]);
      else
        dnn_output_softmax(net.out_width, y);
    }
  for (int s = 0; s < m->count; ++s) {
    // Decided slot by slot, so one batch may mix windows from both transform calls.
    if (m->dest[s])
      std::memcpy(m->dest[s], m->outputs + static_cast<std::size_t>(s) * m->out_cols,
                  static_cast<std::size_t>(net.out_width) * sizeof(float));
    else if (m->dest_ex[s])
      std::memcpy(m->dest_ex[s], m->hidden + static_cast<std::size_t>(s) * m->hidden_width,
                  static_cast<std::size_t>(m->hidden_width) * sizeof(std::int16_t));
    // Raised after the copy, so a counter shared by several windows tells how many have been
    // delivered: a full batch on one counter adds 4.
    ++*m->counter[s];
  }
  // Only the bookkeeping is reset; the input slots keep their values and are overwritten as new
  // windows come in.
  m->count = 0;
  for (int s = 0; s < k_slots; ++s) {
    m->dest[s] = nullptr;
    m->dest_ex[s] = nullptr;
    m->counter[s] = nullptr;
  }
}

// Normalises the window into the next slot; true when the batch is to run now.
bool take_window(dnn_module* m, const float* window, float* dest, std::int16_t* dest_ex, int last, int* counter) {
  const dnn_net& net = *m->net;
  // The window is read during this call and its pointer is not kept, so the caller may reuse that
  // memory at once.
  dnn_input_normalise(net.window, net.feat_dim, window, net.mean, net.scale, m->norm);
  const int c = net.input_width;
  if (net.kind() == dnn_kind::float32) {
    std::memcpy(static_cast<float*>(m->input) + static_cast<std::size_t>(m->count) * c, m->norm,
                static_cast<std::size_t>(c) * sizeof(float));
  } else {
    std::int16_t* slot = static_cast<std::int16_t*>(m->input) + static_cast<std::size_t>(m->count) * c;
    for (int k = 0; k < c; ++k) slot[k] = dnn_to_q11(m->norm[k]);
  }
  // These pointers are held until the batch runs, perhaps three calls later, so the caller must
  // keep the destination and the counter alive until then.
  m->dest[m->count] = dest;
  m->dest_ex[m->count] = dest_ex;
  m->counter[m->count] = counter;
  ++m->count;
  // On true the caller has to run the batch before another window comes, or the next one would be
  // written past the fourth slot.
  return m->count >= k_slots || last != 0;
}

}  // namespace

int dnn_module_create(const dnn_net* net, int act_bits, dnn_module** out) {
  if (!out) return -1;
  *out = nullptr;
  // At least one hidden layer is required, because padded[layers - 2] is read below.
  if (!net || net->layers < 2 || !net->weights[0]) return -1;
  if (net->kind() == dnn_kind::int8_hidden) {
    if (act_bits < 0 || act_bits > 7) return -1;
    for (int j = 1; j <= net->layers - 2; ++j) {
      // The sums can only be shifted left. With wq = 5 and act_bits = 7 the accumulator has 12
      // bits: bq = 16 gives a shift of 4, while bq = 11 gives -1 and is refused.
      const int shift = net->bq[j] - dnn_acc_bits(*net, j, act_bits);
      if (shift < 0 || shift > 31) return -1;
    }
  }
  auto* m = new (std::nothrow) dnn_module;
  if (!m) return -1;
  m->net = net;
  m->act_bits = act_bits;
  for (int j = 0; j < net->layers; ++j) m->acc_bits[j] = dnn_acc_bits(*net, j, act_bits);
  m->hidden_width = net->padded[net->layers - 2];
  m->out_cols = std::max(net->out_width, net->size[net->layers - 1]);
  const std::size_t c = static_cast<std::size_t>(net->input_width);
  // Sized for four frames of work_width values, so the same buffers serve each layer in turn.
  const std::size_t wide = static_cast<std::size_t>(net->work_width) * k_slots;
  const bool flt = net->kind() == dnn_kind::float32;
  m->norm = static_cast<float*>(aligned_zero(c * sizeof(float)));
  m->input = aligned_zero(c * k_slots * (flt ? sizeof(float) : sizeof(std::int16_t)));
  m->outputs = static_cast<float*>(aligned_zero(static_cast<std::size_t>(m->out_cols) * k_slots * sizeof(float)));
  m->hidden = static_cast<std::int16_t*>(aligned_zero(static_cast<std::size_t>(m->hidden_width) * k_slots * 2));
  bool ok = m->norm && m->input && m->outputs && m->hidden;
  if (flt) {
    // After a failure ok stops further allocations by short circuit, and the pointers not reached
    // stay null for the cleanup.
    for (auto& a : m->actf) ok = ok && (a = static_cast<float*>(aligned_zero(wide * sizeof(float))));
  } else {
    m->acc = static_cast<std::int32_t*>(aligned_zero(wide * sizeof(std::int32_t)));
    ok = ok && m->acc;
    for (auto& a : m->act16) ok = ok && (a = static_cast<std::int16_t*>(aligned_zero(wide * 2)));
    if (net->kind() == dnn_kind::int8_hidden) {
      m->sums16 = static_cast<std::int16_t*>(aligned_zero(wide * 2));
      ok = ok && m->sums16;
      for (auto& a : m->act8) ok = ok && (a = static_cast<std::uint8_t*>(aligned_zero(wide)));
    }
  }
  if (!ok) {
    dnn_module_destroy(m);
    return -1;
  }
  *out = m;
  return 0;
}

void dnn_module_destroy(dnn_module* module) {
  if (!module) return;
  free_buffers(module);
  delete module;
}

int dnn_module_transform(dnn_module* module, const float* window, float* dest, int last, int* counter) {
  if (!module || !window || !dest || !counter) return -1;
  // Refused before take_window, so windows already waiting are left untouched.
  if (module->net->output_kind < 0 || module->net->output_kind > 2) {
    std::printf(" compute the output error\n");
    return -1;
  }
  if (take_window(module, window, dest, nullptr, last, counter)) run_batch(module);
  return 0;
}

int dnn_module_transform_ex(dnn_module* module, const float* window, std::int16_t* dest, int last, int* counter) {
  if (!module || !window || !dest || !counter) return -1;
  // A float network never fills the 16-bit hidden buffer, so there would be nothing to deliver.
  if (module->net->kind() == dnn_kind::float32) {
    std::printf(" compute the output error\n");
    return -1;
  }
  if (take_window(module, window, nullptr, dest, last, counter)) run_batch(module);
  return 0;
}

const dnn_net* dnn_module_net(const dnn_module* module) { return module ? module->net : nullptr; }
// A result of 0 can mean an empty batch or a null module.
int dnn_module_pending(const dnn_module* module) { return module ? module->count : 0; }

const std::int16_t* dnn_module_input16(const dnn_module* module, int slot) {
  // The block holds floats or 16-bit values depending on the network, so each accessor answers
  // only for its own kind. The pointer leads into the module's buffer: later windows overwrite it,
  // and destroying the module ends it.
  if (!module || slot < 0 || slot >= k_slots || module->net->kind() == dnn_kind::float32) return nullptr;
  return static_cast<const std::int16_t*>(module->input) + static_cast<std::size_t>(slot) * module->net->input_width;
}

const float* dnn_module_input_f32(const dnn_module* module, int slot) {
  if (!module || slot < 0 || slot >= k_slots || module->net->kind() != dnn_kind::float32) return nullptr;
  return static_cast<const float*>(module->input) + static_cast<std::size_t>(slot) * module->net->input_width;
}

}  // namespace ffnet
