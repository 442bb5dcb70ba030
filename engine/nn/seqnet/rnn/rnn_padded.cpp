/*
 * Builds and shares zero-padded copies of LSTM records whose widths or alignment the kernels
 * cannot take. rnn_padded_of asks rnn_net_misfit first, refuses what padding cannot mend, and lets
 * pad_float or pad_fixed8 copy the matrices only after chains has checked widths and pointers.
 * Both pad functions walk the layers from input to output carrying two widths, the caller's for
 * reading and the padded one for writing. Finished copies are found again through a mutex-guarded
 * map of weak pointers, so the handles own them and the map does not.
 */
#include "engine/nn/seqnet/rnn/rnn_padded.h"

#include <map>
#include <utility>

#include "engine/nn/seqnet/padded_store.h"
#include "engine/nn/seqnet/seqnet_api.h"
#include "platform/base/mutex.h"

namespace seqnet {

namespace {

// Rounds a non-negative n up to a multiple of m; a multiple stays as it is, so up(440, 16) and
// up(448, 16) are both 448.
int up(int n, int m) { return (n + m - 1) / m * m; }

vek::Mutex& copies_mutex() {
  static vek::Mutex m;
  return m;
}
// The values are weak so that a copy dies with its last handle; its entry then stays expired until
// rnn_padded_of refills it or release_rnn_copies erases it.
std::map<std::pair<const RnnNetRes*, std::int32_t>, std::weak_ptr<const rnn_padded>>& copies() REQUIRES(copies_mutex()) {
  static std::map<std::pair<const RnnNetRes*, std::int32_t>, std::weak_ptr<const rnn_padded>> c;
  return c;
}

// The padded widths of one recurrent layer after an input of `in` values.
LstmLayerRes widths(const LstmLayerRes& l, int in) {
  // Starts with the caller's array pointers, which the pad functions must then replace one by one.
  LstmLayerRes p = l;
  p.input_width = in;
  // 50 cells become 64 and 40 projection values become 64. The recurrent width follows the
  // projection because U multiplies the projected output.
  p.cell_width = p.gate_width = p.cell_state_width = p.proj_input_width = up(l.cell_width, 16);
  p.proj_width = p.rec_width = up(l.proj_width, 32);
  return p;
}

// A row-sum table (three words per row) of rows extended to prows with zero rows.
const std::int32_t* sums(padded_store& b, const std::int32_t* src, int rows, int prows) {
  // Only rows are added, since the zero columns of a padded matrix leave each row's sum unchanged.
  return b.matrix<std::int32_t>(src, rows, 3, prows, 3);
}

// The float form, position by position (recurrent and fully connected layers in any order).
void pad_float(const RnnNetRes& n, rnn_padded* p, padded_store& b) {
  // prev is the padded width the next layer reads; orig_prev is the caller's width, needed to step
  // through the source rows. With 11 frames of 40 features they start at 448 and 440.
  int prev = up(n.frames * n.frame_width, 16), orig_prev = n.frames * n.frame_width;
  for (int pos = 0; pos < n.layers; ++pos) {
    int rec = -1, fc = -1;
    for (int j = 0; j < n.rec_count; ++j)
      if (n.rec_list[j] == pos) rec = j;
    for (int j = 0; j < n.fc_count; ++j)
      if (n.fc_list[j] == pos) fc = j;
    if (rec >= 0 && n.lstm) {
      const LstmLayerRes& l = n.lstm[rec];
      LstmLayerRes& o = p->lstm[rec];
      o = widths(l, prev);
      for (int k = 0; k < 4; ++k) {
        o.W[k] = b.matrix<float>(l.W[k], l.cell_width, orig_prev, o.cell_width, o.input_width);
        o.bias[k] = b.vector<float>(l.bias[k], l.cell_width, o.cell_width);
        o.U[k] = b.matrix<float>(l.U[k], l.cell_width, l.proj_width, o.cell_width, o.proj_width);
      }
      for (int k = 0; k < 3; ++k) o.peep[k] = b.vector<float>(l.peep[k], l.cell_width, o.cell_width);
      o.proj = b.matrix<float>(l.proj, l.proj_width, l.cell_width, o.proj_width, o.cell_width);
      o.proj_bias = b.vector<float>(l.proj_bias, l.proj_width, o.proj_width);
      prev = o.proj_width;
      orig_prev = l.proj_width;
    } else if (fc >= 0 && n.fc) {
      const FcLayerRes& l = n.fc[fc];
      FcLayerRes& o = p->fc[fc];
      o.rows = up(l.rows, 4);
      o.cols = prev;
      o.W = b.matrix<float>(l.W, l.rows, orig_prev, o.rows, o.cols);
      o.bias = b.vector<float>(l.bias, l.rows, o.rows);
      prev = o.rows;
      orig_prev = l.rows;
    }
  }
  // These point into *p itself, so the structure must be shared by pointer: a copied one would
  // still refer to the first one's layers.
  p->net.lstm = n.lstm ? p->lstm : nullptr;
  p->net.fc = n.fc ? p->fc : nullptr;
}

// The 8-bit form: its recurrent layers first, then one output layer.
void pad_fixed8(const RnnNetRes& n, rnn_padded* p, padded_store& b) {
  int prev = up(n.frames * n.frame_width, 16), orig_prev = n.frames * n.frame_width;
  for (int j = 0; j < n.rec_count && j < 8; ++j) {
    const LstmLayerRes& l = n.lstm8[j];
    LstmLayerRes& o = p->lstm8[j];
    o = widths(l, prev);
    for (int k = 0; k < 4; ++k) {
      // Layer 0 has 16-bit input weights and no input row sums; the later layers' 8-bit weights
      // have theirs extended below.
      if (j == 0) o.W[k] = b.matrix<std::int16_t>(l.W[k], l.cell_width, orig_prev, o.cell_width, o.input_width);
      else o.W[k] = b.matrix<std::int8_t>(l.W[k], l.cell_width, orig_prev, o.cell_width, o.input_width);
      o.bias[k] = b.vector<std::int32_t>(l.bias[k], l.cell_width, o.cell_width);
      o.U[k] = b.matrix<std::int8_t>(l.U[k], l.cell_width, l.proj_width, o.cell_width, o.proj_width);
      if (j > 0) p->net.in_rowsum8[j][k] = sums(b, n.in_rowsum8[j][k], l.cell_width, o.cell_width);
      p->net.rec_rowsum8[j][k] = sums(b, n.rec_rowsum8[j][k], l.cell_width, o.cell_width);
    }
    for (int k = 0; k < 3; ++k) o.peep[k] = b.vector<std::int16_t>(l.peep[k], l.cell_width, o.cell_width);
    o.proj = b.matrix<std::int16_t>(l.proj, l.proj_width, l.cell_width, o.proj_width, o.cell_width);
    // widths carried over the caller's pointer; the 8-bit copy has no projection bias.
    o.proj_bias = nullptr;
    prev = o.proj_width;
    orig_prev = l.proj_width;
  }
  const FcLayerRes& f = n.fc8[0];
  FcLayerRes& o = p->fc8[0];
  o.rows = up(f.rows, 4);
  o.cols = prev;
  o.W = b.matrix<std::int8_t>(f.W, f.rows, orig_prev, o.rows, o.cols);
  o.bias = b.vector<std::int32_t>(f.bias, f.rows, o.rows);
  p->net.fc_rowsum8[0] = sums(b, n.fc_rowsum8[0], f.rows, o.rows);
  p->net.lstm8 = p->lstm8;
  p->net.fc8 = p->fc8;
}

// Whether the layers' widths chain (each reads what the one before writes, the first the input
// row) and every matrix is there: only then can a copy be laid out from them.
bool chains(const RnnNetRes& n, bool fixed8) {
  int prev = n.frames * n.frame_width;
  // The caller has checked that both counts add up to layers, so finding an entry for every
  // position also rules out duplicates, out-of-range positions and a null list with a non-zero
  // count.
  for (int pos = 0; pos < n.layers; ++pos) {
    int rec = -1, fc = -1;
    // In the 8-bit form the recurrent layers come first in order and one output layer follows, as
    // the caller has checked, so pos and 0 index the layers directly.
    for (int j = 0; j < n.rec_count; ++j)
      if (n.rec_list && n.rec_list[j] == pos) rec = fixed8 ? pos : j;
    for (int j = 0; j < n.fc_count; ++j)
      if (n.fc_list && n.fc_list[j] == pos) fc = fixed8 ? 0 : j;
    if (rec >= 0) {
      const LstmLayerRes& l = fixed8 ? n.lstm8[rec] : n.lstm[rec];
      if (l.input_width != prev || l.cell_width < 1 || l.proj_width < 1 || l.gate_width != l.cell_width ||
          l.rec_width != l.proj_width || l.proj_input_width != l.cell_width || !l.proj)
        return false;
      for (int k = 0; k < 4; ++k)
        if (!l.W[k] || !l.U[k] || !l.bias[k] || (fixed8 && (!n.rec_rowsum8[rec][k] || (rec > 0 && !n.in_rowsum8[rec][k]))))
          return false;
      for (int k = 0; k < 3; ++k)
        if (!l.peep[k]) return false;
      prev = l.proj_width;
    } else if (fc >= 0) {
      const FcLayerRes& l = fixed8 ? n.fc8[0] : n.fc[fc];
      if (l.cols != prev || l.rows < 1 || !l.W || !l.bias || (fixed8 && !n.fc_rowsum8[0])) return false;
      prev = l.rows;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::shared_ptr<const rnn_padded> rnn_padded_of(const RnnNetRes* n, std::int32_t use, const char** why) {
  *why = rnn_net_misfit(n, use);
  // A null result with a null *why means the record is used as it is; the refusals below leave the
  // first check's reason in *why.
  if (!*why || !n) return nullptr;
  // What padding cannot mend: the layout, a form the network lacks, the 16-bit form, adaptation.
  const bool fixed8 = use == MLP_USE_8BIT;
  if (use != MLP_USE_FLOAT && !fixed8) return nullptr;
  if (n->rec_adapt || n->fc_adapt) return nullptr;
  if (fixed8 && (!n->lstm8 || !n->fc8 || n->rec_count < 1 || n->rec_count > 8 || n->fc_count != 1)) return nullptr;
  if (!fixed8 && ((!n->lstm && n->rec_count > 0) || !n->fc)) return nullptr;
  // Ten layers at most keeps the indices inside the copy's arrays, and chains relies on the counts
  // adding up.
  if (n->layers < 1 || n->layers > 10 || n->rec_count < 0 || n->fc_count < 1 || n->rec_count + n->fc_count != n->layers)
    return nullptr;
  if (fixed8) {
    for (int j = 0; j < n->rec_count; ++j)
      if (!n->rec_list || n->rec_list[j] != j) return nullptr;
  }
  if (!chains(*n, fixed8)) return nullptr;
  // Held through the build, so two starts on the same record cannot both lay out a copy.
  vek::MutexLock g(copies_mutex());
  // One copy per record and form.
  auto& slot = copies()[{n, use}];
  std::shared_ptr<const rnn_padded> held = slot.lock();
  if (!held) {
    auto p = std::make_shared<rnn_padded>();
    // A shallow copy: the layer lists, mean, scale and prior still belong to the caller's record
    // and must outlive this one. The layer pointers are cleared next so that only the padded form
    // is present.
    p->net = *n;
    p->net.lstm = p->net.lstm8 = p->net.lstm16 = nullptr;
    p->net.fc = p->net.fc8 = p->net.fc16 = nullptr;
    padded_store b{&p->store};
    if (fixed8) pad_fixed8(*n, p.get(), b);
    else pad_float(*n, p.get(), b);
    held = p;
    slot = held;
  }
  *why = rnn_net_misfit(&held->net, use, true);
  // The check now accepts the wider input row. If the copy still does not fit, a fresh one has no
  // other owner and is freed on return, leaving an expired entry.
  return *why ? nullptr : held;
}

void release_rnn_copies() {
  vek::MutexLock g(copies_mutex());
  for (auto it = copies().begin(); it != copies().end();)
    it = it->second.expired() ? copies().erase(it) : std::next(it);
}

}  // namespace seqnet
