/*
 * Makes a copy of a caller's network with its widths rounded up for the kernels, and shares one
 * copy among those who ask for the same record. dnn_padded_of checks the sizes, looks the record's
 * address up in a mutex-guarded map and builds the copy on a miss. The map holds weak pointers, so
 * a copy lives only as long as someone keeps the returned shared pointer. release_dnn_copies
 * clears out the entries whose copies are gone.
 */
#include "engine/nn/seqnet/dnn/dnn_padded.h"

#include <cstring>
#include <map>

#include "engine/nn/seqnet/padded_store.h"
#include "engine/nn/seqnet/seqnet_api.h"
#include "platform/base/mutex.h"

namespace seqnet {

namespace {

constexpr std::int32_t k_max_size = 1 << 18;
// 100 becomes 112 and 112 stays. The size limit 2^18 is itself a multiple of 16, so rounding an
// accepted size cannot push it over the limit.
int up16(int n) { return (n + 15) / 16 * 16; }
int up2(int n) { return (n + 1) / 2 * 2; }

vek::Mutex& copies_mutex() {
  static vek::Mutex m;
  return m;
}
// The key is the address, not the contents: a change made to a record in place is not seen while
// its copy is alive.
std::map<const DnnModelRes*, std::weak_ptr<const dnn_padded>>& copies() REQUIRES(copies_mutex()) {
  static std::map<const DnnModelRes*, std::weak_ptr<const dnn_padded>> c;
  return c;
}


}  // namespace

std::shared_ptr<const dnn_padded> dnn_padded_of(const DnnModelRes* m, const char** why) {
  auto refuse = [&](const char* what) {
    if (why) *why = what;
    return std::shared_ptr<const dnn_padded>();
  };
  if (!m) return refuse("no network record");
  const int N = m->layer_count, L = N - 1;
  if (N < 2 || N > k_dnn_max_layers) return refuse("a layer count outside 2 .. 32");
  auto size_ok = [](std::int32_t n) { return n >= 1 && n <= k_max_size; };
  if (!size_ok(m->feat_dim) || !size_ok(m->win_frames) || !size_ok(m->out_dim) || !size_ok(m->in_dim))
    return refuse("a size outside 1 .. 2^18");
  // dims[L] is not tested because the copy replaces it with the padded out_dim.
  for (int l = 0; l < L; ++l)
    if (!size_ok(m->dims[l])) return refuse("a layer size outside 1 .. 2^18");
  const bool tree = m->res_type == MLP_RES_DNN_TREE;
  if (tree) {
    if (m->block_frames < 1 || m->block_frames > 4) return refuse("a block of sub-frames outside 1 .. 4");
    if (m->f1_in[L] != m->dims[L - 1] || m->f2_in[L] != m->f1_out[L] || m->f2_out[L] != m->out_dim ||
        !size_ok(m->f1_out[L]))
      return refuse("output factors that do not join the layers");
  }
  // Held until the copy is finished, so two threads asking for the same record cannot both build
  // it. Refusals happen earlier and leave no entry in the map.
  vek::MutexLock g(copies_mutex());
  std::weak_ptr<const dnn_padded>& slot = copies()[m];
  if (std::shared_ptr<const dnn_padded> p = slot.lock()) return p;

  // The copied model will point at blocks inside this same object, so the object must stay where
  // it is; a plain copy of it would still refer to the first one's blocks.
  auto p = std::make_shared<dnn_padded>();
  padded_store b{&p->store};
  p->model = *m;
  p->in_dim = m->in_dim;
  p->out_dim = m->out_dim;
  // Kept unpadded, since adaptation records are matched against the caller's width.
  p->first_dim = m->dims[0];
  DnnModelRes& pm = p->model;
  const int K = tree ? m->block_frames : 1;
  pm.in_dim = up16(m->in_dim);
  pm.out_dim = up2(m->out_dim);
  for (int l = 0; l < L; ++l) pm.dims[l] = up16(m->dims[l]);
  pm.dims[L] = pm.out_dim;
  // in[l]: the caller's input width of layer l; rows[l]: its row count (and the padded ones).
  auto in_of = [&](const DnnModelRes& r, int l) { return l == 0 ? r.in_dim : r.dims[l - 1]; };
  auto rows_of = [&](const DnnModelRes& r, int l) { return l == L ? r.out_dim : r.dims[l]; };
  if (tree) {
    pm.f1_in[L] = pm.dims[L - 1];
    // One padded size serves both fields, so the two factors still join after rounding.
    pm.f1_out[L] = pm.f2_in[L] = up16(m->f1_out[L]);
    pm.f2_out[L] = pm.out_dim;
  }
  const int f1o = m->f1_out[L], pf1o = pm.f1_out[L];
  if (const DnnFloatBlock* src = dnn_float_weights(*m)) {
    DnnFloatBlock& d = p->float_block;
    for (int l = 0; l < N; ++l) {
      if (tree && l == L) break;
      // A layer of 100 outputs and 440 inputs becomes 112 by 448; its inputs grow exactly as the
      // outputs of the layer before did.
      d.weight[l] = b.matrix<float>(src->weight[l], rows_of(*m, l), in_of(*m, l), rows_of(pm, l), in_of(pm, l));
      d.bias[l] = b.vector<float>(src->bias[l], rows_of(*m, l), rows_of(pm, l));
    }
    if (tree) {
      d.factor1[L] = b.matrix<float>(src->factor1[L], f1o, m->f1_in[L], pf1o, pm.f1_in[L], K);
      d.factor2[L] = b.matrix<float>(src->factor2[L], m->out_dim, f1o, pm.out_dim, pf1o, K);
      d.bias[L] = b.vector<float>(src->bias[L], m->out_dim, pm.out_dim, K);
    }
    pm.float_block = &d;
  }
  // The choice between the two float blocks was made when src was picked, so the copy needs only
  // float_block.
  pm.float_block_alt = nullptr;
  if (const DnnFix16Block* src = m->fix16_block) {
    DnnFix16Block& d = p->fix16;
    d = *src;
    for (int l = 0; l < N; ++l) {
      d.weight[l] = b.matrix<std::int16_t>(src->weight[l], rows_of(*m, l), in_of(*m, l), rows_of(pm, l), in_of(pm, l));
      d.bias[l] = b.vector<std::int32_t>(src->bias[l], rows_of(*m, l), rows_of(pm, l));
    }
    pm.fix16_block = &d;
  }
  if (const DnnFix8Block* src = m->fix8_block) {
    DnnFix8Block& d = p->fix8;
    // Brings over the shift tables along with the pointers; the pointers the padded layers use are
    // then replaced below.
    d = *src;
    for (int l = 0; l < N; ++l) {
      if (tree && l == L) break;
      if (l == 0) d.weight[0] = b.matrix<std::int16_t>(src->weight[0], rows_of(*m, 0), m->in_dim, rows_of(pm, 0), pm.in_dim);
      else d.weight[l] = b.matrix<std::int8_t>(src->weight[l], rows_of(*m, l), in_of(*m, l), rows_of(pm, l), in_of(pm, l));
      d.bias[l] = b.vector<std::int32_t>(src->bias[l], rows_of(*m, l), rows_of(pm, l));
    }
    if (tree) {
      d.factor1[L] = b.matrix<std::int8_t>(src->factor1[L], f1o, m->f1_in[L], pf1o, pm.f1_in[L], K);
      d.factor2[L] = b.matrix<std::int16_t>(src->factor2[L], m->out_dim, f1o, pm.out_dim, pf1o, K);
      d.bias[L] = b.vector<std::int32_t>(src->bias[L], m->out_dim, pm.out_dim, K);
    }
    pm.fix8_block = &d;
  }
  // mean and scale keep their length because normalisation goes by feat_dim, which is not padded.
  pm.mean = b.vector<float>(m->mean, m->feat_dim, m->feat_dim);
  pm.scale = b.vector<float>(m->scale, m->feat_dim, m->feat_dim);
  // Padded with the outputs, because the score step reads a prior for each of the padded out_dim
  // columns.
  pm.prior = b.vector<float>(m->prior, m->out_dim, pm.out_dim);
  // Entered only once the copy is complete; assigning to the weak pointer adds no owner.
  slot = p;
  return p;
}

// Copies still in use stay. erase returns the next entry, which keeps the iteration valid after a
// removal.
void release_dnn_copies() {
  vek::MutexLock g(copies_mutex());
  for (auto it = copies().begin(); it != copies().end();)
    it = it->second.expired() ? copies().erase(it) : std::next(it);
}

}  // namespace seqnet
