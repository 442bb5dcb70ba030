/*
 * Runs one attention head and the layer norm of rows on oneDNN primitives. make() asks for each
 * step's description once and refuses the network if the library has none or only a reference
 * form. Afterwards attention_head() and layer_norm() describe the caller's buffers by strides, get
 * a primitive from primitive_for() and pass both to execute(), which adds the scratch memory and
 * waits for the result. The kept primitives are the state that calls share and change, under a
 * mutex. The api object is held by pointer, so it must outlive the steps.
 */
#include "engine/nn/w2v/row_steps.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/nn/w2v/dnnl_memory_view.h"

namespace w2v {

namespace {

// Past this many kept primitives they are dropped (a call still running one holds it).
constexpr std::size_t k_kept_primitives = 64;
// The row count at which make() asks for every step once (the steps' implementations are the same
// for any count).
constexpr int k_probe_rows = 64;

// Strides count floats, not bytes: element (r, c) lies at r * row_stride + c * col_stride.
// Swapping the two strides therefore describes the transpose of the same memory without a copy.
dnnl_memory_desc_t strided_md(const dnnl_api& api, long rows, long cols, long row_stride, long col_stride) {
  dnnl_memory_desc_t md{};
  const dnnl_dims_t dims = {rows, cols}, strides = {row_stride, col_stride};
  api.md_init_by_strides(&md, 2, dims, dnnl_f32, strides);
  return md;
}

dnnl_memory_desc_t vector_md(const dnnl_api& api, long n) {
  dnnl_memory_desc_t md{};
  const dnnl_dims_t dims = {n};
  api.md_init_by_tag(&md, 1, dims, dnnl_f32, dnnl_a);
  return md;
}

}  // namespace

// Owns its oneDNN handle and destroys it with the last shared_ptr to it. p is null until creation
// succeeds, and then there is nothing to release.
struct row_steps::primitive {
  const dnnl_api* api = nullptr;
  dnnl_primitive_t p = nullptr;
  std::size_t scratch = 0;
  ~primitive() {
    if (p) api->primitive_destroy(p);
  }
};

// heads must not be zero, since make_pd() divides by it. The descriptions made here are thrown
// away; the primitives themselves are made at the first call for a row count.
std::unique_ptr<row_steps> row_steps::make(const dnnl_api& api, int hidden, int heads, float eps,
                                           std::string* error) {
  std::unique_ptr<row_steps> r(new row_steps());
  r->api_ = &api;
  r->hidden_ = hidden;
  r->heads_ = heads;
  r->eps_ = eps;
  // Each step asked for once, so that a shape the library cannot serve well is known at the load.
  for (step s : {step::scores, step::softmax, step::context, step::layer_norm}) {
    dnnl_primitive_desc_t pd = r->make_pd(s, k_probe_rows, hidden);
    if (!pd) {
      if (error) *error = "oneDNN makes no primitive for the attention or the layer norm";
      return nullptr;
    }
    const char* impl = nullptr;
    std::string name;
    // The text belongs to the description, so it is copied into name before pd_destroy() below.
    if (api.pd_query(pd, dnnl_query_impl_info_str, 0, &impl) == dnnl_success && impl) name = impl;
    api.pd_destroy(pd);
    if (name.rfind("ref", 0) == 0) {  // many times slower than the engine's own rows
      if (error) *error = "oneDNN has only its reference form (" + name + ") for the attention or the layer norm";
      return nullptr;
    }
    // A name already in the list is not added again, so steps served by the same implementation
    // show once.
    if (r->impl_.find(name) == std::string::npos) r->impl_ += (r->impl_.empty() ? "" : ", ") + name;
  }
  return r;
}

row_steps::~row_steps() = default;

dnnl_primitive_desc_t row_steps::make_pd(step s, int m, int n) const {
  const dnnl_api& a = *api_;
  // With hidden 768 and 12 heads, dh is 64 and neighbouring rows of one head lie 768 floats apart.
  const int H = hidden_, dh = hidden_ / heads_;
  dnnl_primitive_attr_t attr = nullptr;
  if (a.attr_create(&attr) != dnnl_success) return nullptr;
  bool ok = a.attr_set_scratchpad_mode(attr, dnnl_scratchpad_mode_user) == dnnl_success;
  dnnl_primitive_desc_t pd = nullptr;
  if (s == step::scores || s == step::context) {
    // The scores: Q's head columns (m x dh, rows H apart) by K's as a dh x m matrix (its columns H
    // apart), the scale as the output's; the context: the scores (m x m) by V's head columns into
    // the context's (m x dh, rows H apart).
    dnnl_memory_desc_t src, weights, dst;
    if (s == step::scores) {
      src = strided_md(a, m, dh, H, 1);
      // Element (i, j) lies at i + j * H, which is K's row j, column i: K is read as its transpose
      // in place.
      weights = strided_md(a, dh, m, 1, H);
      dst = strided_md(a, m, m, m, 1);
      // For dh = 64 this is 1 / 8 = 0.125. Putting it in the product saves a separate pass over
      // the m x m scores.
      const float scale = 1.0f / std::sqrt(static_cast<float>(dh));
      ok = ok && a.attr_set_output_scales(attr, 1, 0, &scale) == dnnl_success;
    } else {
      src = strided_md(a, m, m, m, 1);
      weights = strided_md(a, m, dh, H, 1);
      dst = strided_md(a, m, dh, H, 1);
    }
    dnnl_matmul_desc_t desc;
    ok = ok && a.matmul_desc_init(&desc, &src, &weights, nullptr, &dst) == dnnl_success;
    // A failed creation leaves pd null, which is how callers learn of any failure in this method.
    if (ok && a.pd_create(&pd, &desc, attr, a.engine, nullptr) != dnnl_success) pd = nullptr;
  } else if (s == step::softmax) {
    const dnnl_memory_desc_t data = strided_md(a, m, m, m, 1);
    dnnl_softmax_v2_desc_t desc;
    // Axis 1 normalizes along each row, so a frame's weights over all frames sum to 1. Source and
    // destination share one description because attention_head() runs this step in place.
    ok = ok && a.softmax_desc_init(&desc, dnnl_forward_inference, dnnl_softmax_accurate, &data, &data, 1) == dnnl_success;
    if (ok && a.pd_create(&pd, &desc, attr, a.engine, nullptr) != dnnl_success) pd = nullptr;
  } else {
    const dnnl_memory_desc_t data = strided_md(a, m, n, n, 1);
    dnnl_layer_normalization_desc_t desc;
    ok = ok && a.layer_norm_desc_init(&desc, dnnl_forward_inference, &data, nullptr, eps_,
                                      dnnl_use_scale | dnnl_use_shift) == dnnl_success;
    if (ok && a.pd_create(&pd, &desc, attr, a.engine, nullptr) != dnnl_success) pd = nullptr;
  }
  // Reached on success and failure alike once the attributes exist, which is why the steps above
  // chain on ok instead of returning early.
  a.attr_destroy(attr);
  return pd;
}

std::shared_ptr<const row_steps::primitive> row_steps::primitive_for(step s, int m, int n) const {
  // The width is part of the key only for the layer norm. The head steps take theirs from hidden_
  // and heads_, so a differing n must not split their entries.
  const std::tuple<step, int, int> key(s, m, s == step::layer_norm ? n : 0);
  {
    // The lock is released before the primitive is made, so a slow creation does not hold up
    // threads whose primitives are already kept.
    vek::MutexLock hold(lock_);
    auto it = kept_.find(key);
    if (it != kept_.end()) return it->second;
  }
  const dnnl_api& a = *api_;
  dnnl_primitive_desc_t pd = make_pd(s, m, n);
  if (!pd) throw std::bad_alloc();
  auto r = std::make_shared<primitive>();
  r->api = api_;
  // The scratch description is owned by pd, so its size is taken before pd is destroyed.
  const dnnl_memory_desc_t* scratch = a.pd_query_md(pd, dnnl_query_scratchpad_md, 0);
  r->scratch = scratch ? a.md_get_size(scratch) : 0;
  const bool made = a.primitive_create(&r->p, pd) == dnnl_success;
  a.pd_destroy(pd);
  if (!made) {
    r->p = nullptr;
    throw std::bad_alloc();
  }
  vek::MutexLock hold(lock_);
  // Everything is dropped at once, not the oldest entry. A row count used by all four steps takes
  // four entries, so 16 such counts fill the 64.
  if (kept_.size() >= k_kept_primitives) kept_.clear();
  // If two threads made the same primitive at once, the first entry stays and the other thread
  // simply uses its own.
  kept_.emplace(key, r);
  return r;
}

// args must have one free slot after its count entries, because the scratchpad is appended there
// when the primitive needs one.
void row_steps::execute(const primitive& p, int count, dnnl_exec_arg_t* args) const {
  const dnnl_api& a = *api_;
  void* pad = p.scratch ? a.scratch(p.scratch) : nullptr;
  dnnl_memory_desc_t pad_md{};
  // A dimension of at least 1 keeps the description valid when no scratch is needed; the view is
  // then not passed on.
  const dnnl_dims_t pad_dims = {std::max<long>(1, static_cast<long>(p.scratch))};
  a.md_init_by_tag(&pad_md, 1, pad_dims, dnnl_u8, dnnl_a);
  dnnl_memory_view scratchpad(a, pad_md, pad);
  if (p.scratch) {
    if (!scratchpad.get()) throw std::bad_alloc();
    args[count++] = {DNNL_ARG_SCRATCHPAD, scratchpad.get()};
  }
  dnnl_stream_t s = a.stream();
  // The wait makes the results complete on return, which the next step of attention_head() relies
  // on.
  if (!s || a.primitive_execute(p.p, s, count, args) != dnnl_success || a.stream_wait(s) != dnnl_success)
    throw std::bad_alloc();
}

void row_steps::attention_head(int T, int hd, const float* q, const float* k, const float* v, float* scores,
                               float* ctx) const {
  if (T <= 0) return;
  const dnnl_api& a = *api_;
  a.single_thread();
  const int H = hidden_, dh = hidden_ / heads_;
  // Head 3 with dh = 64 starts at column 192 of each row.
  const std::size_t col = static_cast<std::size_t>(hd) * dh;
  const dnnl_memory_desc_t head_rows = strided_md(a, T, dh, H, 1), key_cols = strided_md(a, dh, T, 1, H);
  const dnnl_memory_desc_t square = strided_md(a, T, T, T, 1);
  {
    const std::shared_ptr<const primitive> p = primitive_for(step::scores, T, 0);
    dnnl_memory_view src(a, head_rows, q + col), weights(a, key_cols, k + col), dst(a, square, scores);
    if (!src.get() || !weights.get() || !dst.get()) throw std::bad_alloc();
    dnnl_exec_arg_t args[4] = {{DNNL_ARG_SRC, src.get()}, {DNNL_ARG_WEIGHTS, weights.get()}, {DNNL_ARG_DST, dst.get()}};
    execute(*p, 3, args);
  }
  {
    const std::shared_ptr<const primitive> p = primitive_for(step::softmax, T, 0);
    // The softmax overwrites the scores, so the context step below reads probabilities from the
    // same buffer. Calls running at once each need their own scores.
    dnnl_memory_view data(a, square, scores);
    if (!data.get()) throw std::bad_alloc();
    dnnl_exec_arg_t args[3] = {{DNNL_ARG_SRC, data.get()}, {DNNL_ARG_DST, data.get()}};
    execute(*p, 2, args);
  }
  {
    const std::shared_ptr<const primitive> p = primitive_for(step::context, T, 0);
    // Writing through head_rows touches just this head's dh columns of ctx, so other heads can
    // fill theirs in the same buffer.
    dnnl_memory_view src(a, square, scores), weights(a, head_rows, v + col), dst(a, head_rows, ctx + col);
    if (!src.get() || !weights.get() || !dst.get()) throw std::bad_alloc();
    dnnl_exec_arg_t args[4] = {{DNNL_ARG_SRC, src.get()}, {DNNL_ARG_WEIGHTS, weights.get()}, {DNNL_ARG_DST, dst.get()}};
    execute(*p, 3, args);
  }
}

void row_steps::layer_norm(int m, int n, float* x, const float* g, const float* b) const {
  if (m <= 0) return;
  const dnnl_api& a = *api_;
  a.single_thread();
  const std::shared_ptr<const primitive> p = primitive_for(step::layer_norm, m, n);
  // Rows are packed here, n floats apart, unlike a head's columns.
  const dnnl_memory_desc_t rows = strided_md(a, m, n, n, 1), gains = vector_md(a, n);
  dnnl_memory_view data(a, rows, x), scale(a, gains, g), shift(a, gains, b);
  if (!data.get() || !scale.get() || !shift.get()) throw std::bad_alloc();
  dnnl_exec_arg_t args[5] = {{DNNL_ARG_SRC, data.get()},
                             {DNNL_ARG_DST, data.get()},
                             {DNNL_ARG_SCALE, scale.get()},
                             {DNNL_ARG_SHIFT, shift.get()}};
  execute(*p, 4, args);
}

}  // namespace w2v
