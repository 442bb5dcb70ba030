/*
 * Turns a network record into the view the block decoders compute with: float weights with the
 * exponents applied, and padded integer weights with their exponents and row sums. view_of looks
 * the record up by address under a lock and builds a view when no live one exists. build checks
 * the shapes before it reads any weights, and a record that fails yields a view with a misfit text
 * and no layers. misfit_for then adds the limits of the chosen arithmetic, so callers need it or
 * the misfit field before using the layers.
 */
#include "engine/nn/seqnet/ubrnn/ubrnn_model.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "engine/nn/seqnet/ubrnn/ubrnn_exponents.h"
#include "platform/base/mutex.h"

namespace seqnet::ubrnn {

namespace {

using sres::nnblob::block_record;
using sres::nnblob::dense_record;
using sres::nnblob::network_holder;

// Made by the library's initialisation (release_views) before its shutdown at unload, so they
// outlive it among the static destructors.
vek::Mutex& views_mutex() {
  static vek::Mutex m;
  return m;
}
// The map holds weak pointers, so it keeps no view alive: once the last user lets go, the entry
// expires and the next lookup replaces it.
std::map<const void*, std::weak_ptr<const view>>& views() REQUIRES(views_mutex()) {
  static std::map<const void*, std::weak_ptr<const view>> v;
  return v;
}

// rows x cols integers (row-major, cols per row) times 2^-e into rows x cols_pad floats.
template <class T>
std::vector<float> dequantise(const T* src, int rows, int cols, int cols_pad, int e) {
  std::vector<float> out(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols_pad), 0.0f);
  // A missing matrix becomes zeros of the full size, so later products still have valid memory to
  // read.
  if (!src) return out;
  // For example, with e = 7 the integer 64 becomes 64 / 128 = 0.5.
  const float s = std::ldexp(1.0f, -e);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      out[static_cast<std::size_t>(r) * cols_pad + c] = static_cast<float>(src[static_cast<std::size_t>(r) * cols + c]) * s;
  return out;
}

// A null source gives n zeros, and a negative n gives an empty vector.
std::vector<float> copy_floats(const float* src, int n) {
  std::vector<float> out(static_cast<std::size_t>(n > 0 ? n : 0), 0.0f);
  for (int i = 0; src && i < n; ++i) out[static_cast<std::size_t>(i)] = src[i];
  return out;
}

constexpr int k_max_width = 4096;   // a history or ring slot of 16 KiB of floats
constexpr int k_saved_values = 320;  // a saved forward-branch output lives in one pool block
constexpr int k_max_dense_width = 65536;

// The record's names run crosswise to the matrices here: in_width is the number of cells (matrix
// rows) and in_rows the number of inputs (matrix columns). The projection likewise has proj_cols
// rows of proj_rows values.
void build_layer(const network_record& r, int g, lstm_layer_f* l) {
  const block_record& b = r.blocks[g];
  l->cells = b.in_width;
  l->cells_pad = pad4(b.in_width);
  l->in = pad4(b.in_rows);
  l->out = b.proj_cols;
  l->out_pad = pad4(b.proj_cols);
  l->rec = pad4(b.rec_rows);
  for (int k = 0; k < 4; ++k) {
    // The gate pointers are untyped, so the cast must match the stored width: 16-bit weights for
    // layer 0, 8-bit for the later layers.
    if (g == 0)
      l->W[k] = dequantise(static_cast<const std::int16_t*>(b.in_gate[k]), b.in_width, b.in_rows, l->in, EW(r, g, k));
    else
      l->W[k] = dequantise(static_cast<const std::int8_t*>(b.in_gate[k]), b.in_width, b.in_rows, l->in, EW(r, g, k));
    // Biases are stored as floats already, so no exponent applies in this form.
    l->bias[k] = copy_floats(b.bias[k], b.in_width);
    l->U[k] = dequantise(b.rec_gate[k], b.rec_width, b.rec_rows, l->rec, EU(r, g, k));
  }
  for (int k = 0; k < 3; ++k) l->peep[k] = dequantise(b.peephole[k], 1, b.cell, b.cell, EP(r, g, k));
  l->proj = dequantise(b.projection, b.proj_cols, b.proj_rows, l->cells_pad, EJ(r, g));
}

// A float bias at exponent e as a 32-bit integer, rounded half away from zero and held in range.
std::vector<std::int32_t> fixed_bias(const float* src, int n, int e) {
  std::vector<std::int32_t> out(static_cast<std::size_t>(n > 0 ? n : 0), 0);
  for (int i = 0; src && i < n; ++i) {
    const double v = std::round(static_cast<double>(src[i]) * std::ldexp(1.0, e));
    // Clamping happens in double, before the cast, because converting an out-of-range value to an
    // integer is undefined. With e = 8, 0.01 gives 2.56 and is stored as 3.
    out[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
  }
  return out;
}

// rows x cols integers into rows x cols_pad (zeros in the pads).
template <class T>
std::vector<T> padded(const T* src, int rows, int cols, int cols_pad) {
  std::vector<T> out(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols_pad), 0);
  for (int r = 0; src && r < rows; ++r)
    std::copy(src + static_cast<std::size_t>(r) * cols, src + static_cast<std::size_t>(r) * cols + cols,
              out.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(r) * cols_pad));
  return out;
}

// Sums of each row's weights over columns [from, to) of a rows x stride matrix.
std::vector<std::int32_t> row_sums(const std::vector<std::int8_t>& W, int rows, int stride, int from, int to) {
  std::vector<std::int32_t> out(static_cast<std::size_t>(rows), 0);
  for (int r = 0; r < rows; ++r)
    for (int c = from; c < to && c < stride; ++c) out[static_cast<std::size_t>(r)] += W[static_cast<std::size_t>(r) * stride + c];
  return out;
}

// Rounds v up to a multiple of m, for v >= 0 and m > 0: 20 with m = 16 gives 35 / 16 * 16 = 32,
// while 32 stays 32.
inline int pad_to(int v, int m) { return (v + m - 1) / m * m; }

void build_layer_q(const network_record& r, int g, lstm_layer_q* l) {
  const block_record& b = r.blocks[g];
  l->cells = b.in_width;
  l->out = b.proj_cols;
  l->in = b.in_rows;
  l->in_pad = pad_to(b.in_rows, g == 0 ? 16 : 32);
  // U's rows are copied at rec_rows values each into this stride, which relies on check() having
  // found rec_rows equal to proj_cols.
  l->rec_pad = pad_to(b.proj_cols, 32);
  l->cells_pad = pad_to(b.in_width, 16);
  for (int k = 0; k < 4; ++k) {
    l->EW[k] = EW(r, g, k);
    l->EA[k] = EA(r, g, k);
    l->EU[k] = EU(r, g, k);
    if (g == 0) {
      l->W16[k] = padded(static_cast<const std::int16_t*>(b.in_gate[k]), b.in_width, b.in_rows, l->in_pad);
    } else {
      l->W8[k] = padded(static_cast<const std::int8_t*>(b.in_gate[k]), b.in_width, b.in_rows, l->in_pad);
      // Input sums exist for the 8-bit layers only; layer 0 leaves W8 and in_sum unset.
      l->in_sum[k] = row_sums(l->W8[k], b.in_width, l->in_pad, 0, b.in_rows);
      l->W16[k] = widened(l->W8[k]);
    }
    // The bias takes the accumulator's exponent, so it can be added to the accumulator without a
    // shift; EA[k] must be set before this line.
    l->bias[k] = fixed_bias(b.bias[k], b.in_width, l->EA[k]);
    l->U[k] = padded(b.rec_gate[k], b.rec_width, b.rec_rows, l->rec_pad);
    l->rec_sum[k] = row_sums(l->U[k], b.rec_width, l->rec_pad, 0, b.rec_rows);
    l->U16[k] = widened(l->U[k]);
  }
  for (int k = 0; k < 3; ++k) {
    l->EP[k] = EP(r, g, k);
    l->peep[k] = padded(b.peephole[k], 1, b.cell, b.cell);
  }
  l->EJ = EJ(r, g);
  l->EM = EM(r, g);
  l->proj = padded(b.projection, b.proj_cols, b.proj_rows, l->cells_pad);
}

// As in the LSTM blocks, the record's cols are the matrix rows (outputs) and its rows the columns
// (inputs).
void build_dense_q(const network_record& r, int k, int fwd, int bwd, dense_layer_q* o) {
  const dense_record& d = r.dense[k];
  o->rows = d.cols;
  o->cols = d.rows;
  o->cols_pad = pad_to(d.rows, 32);
  o->EF = EF(r, k);
  o->EB = EB(r, k);
  o->EY = EY(r, k);
  o->W = padded(d.weight, d.cols, d.rows, o->cols_pad);
  o->W16 = widened(o->W);
  o->bias = fixed_bias(d.bias, d.cols, o->EB);
  // The joined parts carry values in their first fwd and bwd columns only (zeros after).
  if (k == 0) {
    o->sum_fwd = row_sums(o->W, d.cols, o->cols_pad, 0, fwd);
    // The backward part starts at the fixed column k_join8, whatever the forward width. row_sums
    // stops at the stride, so a narrower layer can still be built here and is turned down later by
    // misfit_for.
    o->sum_bwd = row_sums(o->W, d.cols, o->cols_pad, k_join8, k_join8 + bwd);
  }
  o->sum_all = row_sums(o->W, d.cols, o->cols_pad, 0, d.rows);
}

// Returns the first mismatch as a string literal, which the view can keep without owning it, or
// null when the shapes fit. The caller must already have bounded F and G, since blocks up to F + G
// are indexed here.
const char* check(const network_record& r, const view& v) {
  const auto& lt = *r.layers;
  if (v.b != k_frames) return "a super-frame is not of 4 frames";
  if (lt.backward != 1) return "the network has no backward layer";
  if (v.F < 1 || v.G < 1) return "the network has no lower forward layer or no forward branch";
  if (v.K < 2 || v.K > sres::nnblob::k_max_dense) return "the network has fewer than 2 output layers";
  // K was bounded just above, so indexing the last output layer is valid here.
  if (v.n < 1 || v.n * v.b > r.dense[v.K - 1].cols) return "the last output layer has fewer rows than the frames' outputs";
  for (int g = 0; g <= v.F + v.G; ++g) {
    const block_record& b = r.blocks[g];
    if (b.in_width < 1 || b.proj_cols < 1 || b.in_width > k_max_width || b.proj_cols > k_max_width)
      return "a layer's width is outside 1 .. 4096";
    if (b.cell != b.in_width || b.rec_width != b.in_width || b.proj_rows != b.in_width)
      return "a layer's gates, peepholes and projection differ in width";
    if (b.rec_rows != b.proj_cols) return "a layer's recurrent input is not its own output";
    // With these multiples of 4, pad4 leaves the widths unchanged, so padded and plain row lengths
    // agree in the float step.
    if (b.in_width % 4 != 0 || b.proj_cols % 4 != 0 || b.in_rows % 4 != 0)
      return "a layer's widths are not multiples of 4 (the four-row kernels' rows)";
    // The backward layer and the forward branch both read layer F-1. With F = 2 and G = 1, block 2
    // (branch) and block 3 (backward) each take block 1's output.
    const int in = g == 0 ? v.b * v.fea_dim : g == v.F + v.G ? r.blocks[v.F - 1].proj_cols : r.blocks[g - 1].proj_cols;
    if (b.in_rows != in) return "a layer's input is not the width of the layer before";
  }
  if (v.join_part > k_saved_values || r.blocks[v.F].proj_cols < v.join_part)
    return "the forward branch is narrower than the joined part or wider than a saved block";
  // More columns than the two parts are allowed; the float join leaves them zero.
  if (r.dense[0].rows < 2 * v.join_part) return "output layer 0 is narrower than the two joined parts";
  for (int k = 0; k < v.K; ++k) {
    if (r.dense[k].cols < 1 || r.dense[k].cols > k_max_dense_width || r.dense[k].rows > k_max_dense_width)
      return "an output layer's width is outside 1 .. 65536";
    if (k > 0 && r.dense[k].rows != r.dense[k - 1].cols) return "an output layer's input is not the layer before";
    if (r.dense[k].cols % 4 != 0 || r.dense[k].rows % 4 != 0) return "an output layer's widths are not multiples of 4";
  }
  return nullptr;
}

std::shared_ptr<view> build(const network_record& r) {
  auto v = std::make_shared<view>();
  v->record = &r;
  const auto* lt = r.layers;
  if (!lt) {
    v->misfit = "the record has no layer table";
    return v;
  }
  v->fea_dim = lt->fea_dim;
  v->b = lt->splice;
  v->n = lt->pri_per_splice;
  v->F = lt->lstm_layers;
  v->G = 1;
  v->K = lt->dense;
  v->mean = lt->mean;
  v->scale = lt->var;
  v->prior = lt->pri;
  // This must precede the read of block F + G below and the loop in check(), both of which index
  // the record's blocks.
  if (v->F < 1 || v->F + v->G >= sres::nnblob::k_record_blocks) {
    v->misfit = "the network's forward layers do not fit the record";
    return v;
  }
  v->join_part = r.blocks[v->F + v->G].proj_cols;
  // The assignment is intended: a non-null reason is stored in the view, which is returned before
  // any weights are converted.
  if ((v->misfit = check(r, *v))) return v;
  // The backward layer comes last, at index F + G, which is why the decoder reaches it through
  // layers.back().
  v->layers.resize(static_cast<std::size_t>(v->F + v->G + 1));
  for (int g = 0; g <= v->F + v->G; ++g) build_layer(r, g, &v->layers[static_cast<std::size_t>(g)]);
  v->dense.resize(static_cast<std::size_t>(v->K));
  for (int k = 0; k < v->K; ++k) {
    const dense_record& d = r.dense[k];
    dense_layer_f& o = v->dense[static_cast<std::size_t>(k)];
    o.rows = d.cols;
    o.cols = pad4(d.rows);
    o.W = dequantise(d.weight, d.cols, d.rows, o.cols, EF(r, k));
    o.bias = copy_floats(d.bias, d.cols);
  }
  // The fixed-point form is built whatever arithmetic is in use, because one view per record is
  // shared by all its users.
  v->qlayers.resize(v->layers.size());
  for (int g = 0; g <= v->F + v->G; ++g) build_layer_q(r, g, &v->qlayers[static_cast<std::size_t>(g)]);
  const int fwd = std::min(k_join8, r.blocks[v->F].proj_cols), bwd = std::min(k_join8, r.blocks[v->F + v->G].proj_cols);
  v->qdense.resize(static_cast<std::size_t>(v->K));
  for (int k = 0; k < v->K; ++k) build_dense_q(r, k, fwd, bwd, &v->qdense[static_cast<std::size_t>(k)]);
  for (int p = 0; p < sres::nnblob::k_const_slots; ++p) v->EX.push_back(EX(r, p));
  v->Es = Es(r);
  v->Et = Et(r);
  v->Ec = Ec(r);
  return v;
}

}  // namespace

const char* misfit_for(const view& v, int use_type) {
  // A misfit view has no layers, so this return must come before qdense[0] is touched.
  if (v.misfit) return v.misfit;
  // Use types other than 1 and 2 have no limits beyond those in check().
  if (use_type != 1 && use_type != 2) return nullptr;
  const int part = use_type == 1 ? k_join8 : k_join16;
  if (v.qdense[0].cols < 2 * part)
    return use_type == 1 ? "output layer 0 is narrower than 350 columns (two joined parts of 175)"
                         : "output layer 0 is narrower than 600 columns (two joined parts of 300)";
  for (const lstm_layer_q& l : v.qlayers)
    if (l.rec_pad > 1024 || l.in_pad > 2048) return "a layer's output is wider than a fixed-point row (1024)";
  // Writing k + 1 < size leaves out the last layer and avoids the unsigned wrap that size - 1
  // would give on an empty vector.
  for (std::size_t k = 0; k + 1 < v.qdense.size(); ++k)
    if (v.qdense[k].rows > 2048) return "an output layer but the last is wider than 2048 rows";
  return nullptr;
}

// Returns null only for a null holder or record; an unsuitable record still gives a view, with
// misfit set. The record is the key by address and is not owned, so it must stay in place while a
// view of it lives.
std::shared_ptr<const view> view_of(const void* holder) {
  const auto* h = static_cast<const network_holder*>(holder);
  if (!h || !h->record) return nullptr;
  vek::MutexLock g(views_mutex());
  auto& slot = views()[h->record];
  std::shared_ptr<const view> v = slot.lock();
  if (!v) {
    // The lock is held through the build, so threads asking for the same record at once wait and
    // share one view.
    v = build(*h->record);
    slot = v;
  }
  return v;
}

// Views still held elsewhere stay valid, as the map has only weak references; a later view_of for
// the same record builds a new one.
void release_views() {
  vek::MutexLock g(views_mutex());
  views().clear();
}

}  // namespace seqnet::ubrnn
