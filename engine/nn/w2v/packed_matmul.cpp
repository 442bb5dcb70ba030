/*
 * Wraps oneDNN matrix products whose weights are reordered once into the layout the library
 * prefers and then used for many runs. A product is first described for a sample row count, which
 * fixes that layout, and then either fills its own buffer with reordered weights or borrows a
 * buffer already in that layout. Runs fetch a primitive for their row count and row stride from a
 * cache guarded by a lock, or build it on first use. Setup problems come back as a null pointer
 * with a message, while run-time failures are thrown.
 */
#include "engine/nn/w2v/packed_matmul.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "engine/nn/w2v/dnnl_memory_view.h"

namespace w2v {

namespace {

// The primitives kept a product: past this many row counts the kept ones are dropped (a pass
// still running one holds it).
constexpr std::size_t k_kept_counts = 48;
// The row count whose preferred weight layout is asked for (the layout is the same for any count).
constexpr int k_layout_rows = 256;

// With dnnl_format_tag_any the descriptor names no layout, which lets the library choose one when
// a primitive descriptor is made from it.
dnnl_memory_desc_t plain_md(const dnnl_api& api, long rows, long cols, dnnl_data_type_t type, dnnl_format_tag_t tag) {
  dnnl_memory_desc_t md{};
  const dnnl_dims_t dims = {rows, cols};
  api.md_init_by_tag(&md, 2, dims, type, tag);
  return md;
}

// One reorder between two layouts of the weights, run on the calling thread.
bool reorder(const dnnl_api& api, const dnnl_memory_desc_t& from_md, const void* from, const dnnl_memory_desc_t& to_md,
             void* to) {
  dnnl_primitive_desc_t pd = nullptr;
  if (api.reorder_pd_create(&pd, &from_md, api.engine, &to_md, api.engine, nullptr) != dnnl_success) return false;
  dnnl_primitive_t p = nullptr;
  const bool made = api.primitive_create(&p, pd) == dnnl_success;
  // The primitive holds what it needs from its descriptor, so the descriptor is released here on
  // both outcomes.
  api.pd_destroy(pd);
  if (!made) return false;
  dnnl_memory_view src(api, from_md, from), dst(api, to_md, to);
  dnnl_stream_t s = api.stream();
  bool ok = src.get() && dst.get() && s;
  if (ok) {
    const dnnl_exec_arg_t args[2] = {{DNNL_ARG_FROM, src.get()}, {DNNL_ARG_TO, dst.get()}};
    ok = api.primitive_execute(p, s, 2, args) == dnnl_success && api.stream_wait(s) == dnnl_success;
  }
  api.primitive_destroy(p);
  return ok;
}

}  // namespace

// Shared through shared_ptr, so a run can go on using its primitive after the cache has dropped
// it. The descriptors are copies because the library's own belong to a primitive descriptor that
// is destroyed once the primitive is made.
struct packed_matmul::rows_primitive {
  const dnnl_api* api = nullptr;
  dnnl_primitive_t primitive = nullptr;
  dnnl_memory_desc_t src{}, dst{};
  std::size_t scratch = 0;
  ~rows_primitive() {
    if (primitive) api->primitive_destroy(primitive);
  }
};

// Settles the form, tail and weight layout without touching any weights; packed_ is left for pack
// or adopt to set. The bias is kept as a pointer, so the caller's array must outlive the product.
std::unique_ptr<packed_matmul> packed_matmul::describe(const dnnl_api& api, matmul_form form, int out, int in,
                                                       const float* bias, matmul_tail tail, std::string* error) {
  std::unique_ptr<packed_matmul> p(new packed_matmul());
  p->api_ = &api;
  p->form_ = form;
  // A tail applies to the f32 form only; another form drops it here, so its output is the s32
  // product.
  p->tail_ = form == matmul_form::f32 ? tail : matmul_tail::none;
  p->out_ = out;
  p->in_ = in;
  p->bias_ = bias;
  const dnnl_data_type_t wt = form == matmul_form::f32 ? dnnl_f32 : dnnl_s8;
  const dnnl_memory_desc_t any = plain_md(api, in, out, wt, dnnl_format_tag_any);
  dnnl_primitive_desc_t pd = p->make_pd(k_layout_rows, in, any);
  const std::string what = "oneDNN's matmul of " + std::to_string(out) + " x " + std::to_string(in) + " weights";
  if (!pd) {
    if (error) *error = what + " cannot be made";
    return nullptr;
  }
  // Copied before the descriptor is destroyed, since the query returns a pointer into it.
  p->packed_md_ = *api.pd_query_md(pd, dnnl_query_weights_md, 0);
  const char* impl = nullptr;
  if (api.pd_query(pd, dnnl_query_impl_info_str, 0, &impl) == dnnl_success && impl) p->impl_ = impl;
  api.pd_destroy(pd);
  // The library's reference code is many times slower than either library's kernels.
  if (p->impl_.rfind("ref", 0) == 0) {
    if (error) *error = what + " has only the library's reference form (" + p->impl_ + ")";
    return nullptr;
  }
  p->bytes_ = api.md_get_size(&p->packed_md_);
  return p;
}

std::unique_ptr<packed_matmul> packed_matmul::pack(const dnnl_api& api, matmul_form form, const void* w, int out,
                                                   int in, const float* bias, matmul_tail tail, std::string* error) {
  std::unique_ptr<packed_matmul> p = describe(api, form, out, in, bias, tail, error);
  if (!p) return nullptr;
  const std::string what = "oneDNN's matmul of " + std::to_string(out) + " x " + std::to_string(in) + " weights";
  // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 100 bytes
  // become (100 + 63) / 64 * 64 = 128.
  p->packed_ = std::aligned_alloc(64, (p->bytes_ + 63) / 64 * 64);
  if (!p->packed_) {
    if (error) *error = what + ": not enough memory";
    return nullptr;
  }
  // W (out x in, row-major) is the matmul's weights (in x out) stored column by column.
  const dnnl_data_type_t wt = form == matmul_form::f32 ? dnnl_f32 : dnnl_s8;
  api.single_thread();
  // With out = 2 and in = 3, the weight from input 2 to output 1 lies at 1 * 3 + 2 = 5 in w, which
  // is element (2, 1) of a 3 x 2 matrix in ba order. No transposed copy is needed.
  if (!reorder(api, plain_md(api, in, out, wt, dnnl_ba), w, p->packed_md_, p->packed_)) {
    if (error) *error = what + " cannot be reordered";
    return nullptr;
  }
  return p;
}

// Uses f32 weights that were reordered earlier, without copying them, so the buffer must outlive
// the product. The layout and size must equal what the library asks for now, because its preferred
// layout can differ between processors.
std::unique_ptr<packed_matmul> packed_matmul::adopt(const dnnl_api& api, const void* reordered, std::size_t bytes,
                                                    const dnnl_memory_desc_t& layout, int out, int in,
                                                    const float* bias, matmul_tail tail, std::string* error) {
  std::unique_ptr<packed_matmul> p = describe(api, matmul_form::f32, out, in, bias, tail, error);
  if (!p) return nullptr;
  const std::string what = "oneDNN's matmul of " + std::to_string(out) + " x " + std::to_string(in) + " weights";
  if (!api.md_equal(&p->packed_md_, &layout) || p->bytes_ != bytes) {
    if (error) *error = what + " asks for another layout than the one kept";
    return nullptr;
  }
  if (reinterpret_cast<std::uintptr_t>(reordered) % 64 != 0) {
    if (error) *error = what + ": the kept weights do not lie on a 64-byte boundary";
    return nullptr;
  }
  p->packed_ = const_cast<void*>(reordered);  // only read
  p->owned_ = false;
  return p;
}

packed_matmul::~packed_matmul() {
  // Adopted weights belong to the caller. A product that failed before its buffer was allocated is
  // destroyed here too.
  if (owned_) std::free(packed_);
}

// Builds the descriptor for m rows whose starts lie ldx elements apart; the caller destroys it,
// and null means the library refused. It serves both the layout query, with weights of any layout,
// and the real primitives, with the packed layout.
dnnl_primitive_desc_t packed_matmul::make_pd(int m, int ldx, const dnnl_memory_desc_t& weights) const {
  const dnnl_api& a = *api_;
  const bool f32 = form_ == matmul_form::f32;
  dnnl_memory_desc_t src{};
  // With ldx = 768 and in_ = 512, row 2 starts at element 1536 and the last 256 elements of each
  // row are skipped.
  const dnnl_dims_t src_dims = {m, in_}, src_strides = {ldx, 1};
  if (a.md_init_by_strides(&src, 2, src_dims, f32 ? dnnl_f32 : dnnl_u8, src_strides) != dnnl_success) return nullptr;
  const dnnl_memory_desc_t dst = plain_md(a, m, out_, f32 ? dnnl_f32 : dnnl_s32, dnnl_ab);
  const dnnl_memory_desc_t bias = plain_md(a, 1, out_, dnnl_f32, dnnl_ab);
  dnnl_matmul_desc_t desc;
  if (a.matmul_desc_init(&desc, &src, &weights, with_bias() ? &bias : nullptr, &dst) != dnnl_success) return nullptr;
  // These tails use a sum step, which adds the product to what the output already holds, so y must
  // be filled before the run.
  const bool add = tail_ == matmul_tail::bias_add || tail_ == matmul_tail::add || tail_ == matmul_tail::add_gelu;
  const bool scaled = tail_ == matmul_tail::scale_shift_gelu;
  const bool gelu = tail_ == matmul_tail::bias_gelu || tail_ == matmul_tail::gelu || tail_ == matmul_tail::add_gelu || scaled;
  const dnnl_memory_desc_t columns = plain_md(a, 1, out_, dnnl_f32, dnnl_ab);
  dnnl_primitive_attr_t attr = nullptr;
  dnnl_post_ops_t ops = nullptr;
  if (a.attr_create(&attr) != dnnl_success) return nullptr;
  // In user mode the scratchpad is passed in at each execution instead of living in the primitive,
  // so concurrent runs can share one primitive.
  bool ok = a.attr_set_scratchpad_mode(attr, dnnl_scratchpad_mode_user) == dnnl_success;
  // The steps apply in the order they are appended: sum, multiply, add, then GELU. A scaled tail
  // has no sum, so its multiply is step 0 and its add step 1, the indices execute binds its
  // arguments to.
  if (ok && (add || gelu)) {
    // The scale and shift as two per-column binary steps (runtime output scales would leave the
    // library only its plain GEMM form).
    ok = a.post_ops_create(&ops) == dnnl_success && (!add || a.post_ops_append_sum(ops, 1.0f) == dnnl_success) &&
         (!scaled || (a.post_ops_append_binary(ops, dnnl_binary_mul, &columns) == dnnl_success &&
                      a.post_ops_append_binary(ops, dnnl_binary_add, &columns) == dnnl_success)) &&
         (!gelu || a.post_ops_append_eltwise(ops, 1.0f, dnnl_eltwise_gelu_erf, 0.0f, 0.0f) == dnnl_success) &&
         a.attr_set_post_ops(attr, ops) == dnnl_success;
  }
  dnnl_primitive_desc_t pd = nullptr;
  if (ok && a.pd_create(&pd, &desc, attr, a.engine, nullptr) != dnnl_success) pd = nullptr;
  if (ops) a.post_ops_destroy(ops);
  a.attr_destroy(attr);
  return pd;
}

// The key is the pair of row count and stride, as both are fixed in the primitive. The lock is not
// held while a primitive is built, so two threads may build the same one; emplace keeps the first
// and each caller uses its own.
std::shared_ptr<const packed_matmul::rows_primitive> packed_matmul::primitive_for(int m, int ldx) const {
  {
    vek::MutexLock hold(lock_);
    auto it = kept_.find({m, ldx});
    if (it != kept_.end()) return it->second;
  }
  const dnnl_api& a = *api_;
  dnnl_primitive_desc_t pd = make_pd(m, ldx, packed_md_);
  if (!pd) throw std::bad_alloc();
  auto r = std::make_shared<rows_primitive>();
  r->api = api_;
  r->src = *a.pd_query_md(pd, dnnl_query_src_md, 0);
  r->dst = *a.pd_query_md(pd, dnnl_query_dst_md, 0);
  const dnnl_memory_desc_t* scratch = a.pd_query_md(pd, dnnl_query_scratchpad_md, 0);
  r->scratch = scratch ? a.md_get_size(scratch) : 0;
  const bool made = a.primitive_create(&r->primitive, pd) == dnnl_success;
  a.pd_destroy(pd);
  if (!made) {
    // Keeps the destructor from destroying a primitive that was not made.
    r->primitive = nullptr;
    throw std::bad_alloc();
  }
  vek::MutexLock hold(lock_);
  if (kept_.size() >= k_kept_counts) kept_.clear();
  kept_.emplace(std::make_pair(m, ldx), r);
  return r;
}

void packed_matmul::run(int m, const void* x, void* y, int ldx) const {
  // The scaled tail's two binary steps need their scale and shift at execution, which this entry
  // has no way to pass.
  if (tail_ == matmul_tail::scale_shift_gelu) throw std::logic_error("packed_matmul: this product's run is run_scaled");
  execute(m, x, y, ldx, nullptr, nullptr);
}

void packed_matmul::run_scaled(int m, const float* x, float* y, const float* scale, const float* shift) const {
  if (tail_ != matmul_tail::scale_shift_gelu) throw std::logic_error("packed_matmul: this product has no scaled tail");
  execute(m, x, y, 0, scale, shift);
}

void packed_matmul::execute(int m, const void* x, void* y, int ldx, const float* scale, const float* shift) const {
  if (m <= 0) return;
  const dnnl_api& a = *api_;
  a.single_thread();
  // An ldx of 0 means the rows lie close together, in_ elements apart.
  const std::shared_ptr<const rows_primitive> r = primitive_for(m, ldx > 0 ? ldx : in_);
  void* pad = r->scratch ? a.scratch(r->scratch) : nullptr;
  const dnnl_memory_desc_t bias_md = plain_md(a, 1, out_, dnnl_f32, dnnl_ab);
  const dnnl_memory_desc_t pad_md = plain_md(a, 1, std::max<long>(1, static_cast<long>(r->scratch)), dnnl_u8, dnnl_ab);
  dnnl_memory_view src(a, r->src, x), weights(a, packed_md_, packed_), dst(a, r->dst, y);
  dnnl_memory_view bias(a, bias_md, with_bias() ? bias_ : nullptr);
  dnnl_memory_view scratchpad(a, pad_md, pad);
  // Scale and shift hold one float per output column, the same 1 x out_ shape as the bias, so its
  // descriptor serves for them too.
  dnnl_memory_view scales(a, bias_md, scale), shifts(a, bias_md, shift);
  dnnl_stream_t s = a.stream();
  if (!src.get() || !weights.get() || !dst.get() || !s) throw std::bad_alloc();
  // Seven slots cover the largest case: three fixed arguments, the bias, scale and shift, and the
  // scratchpad.
  dnnl_exec_arg_t args[7] = {{DNNL_ARG_SRC, src.get()}, {DNNL_ARG_WEIGHTS, weights.get()}, {DNNL_ARG_DST, dst.get()}};
  int n = 3;
  if (with_bias()) args[n++] = {DNNL_ARG_BIAS, bias.get()};
  if (scale) {
    args[n++] = {DNNL_ARG_ATTR_MULTIPLE_POST_OP(0) | DNNL_ARG_SRC_1, scales.get()};
    args[n++] = {DNNL_ARG_ATTR_MULTIPLE_POST_OP(1) | DNNL_ARG_SRC_1, shifts.get()};
  }
  if (r->scratch) args[n++] = {DNNL_ARG_SCRATCHPAD, scratchpad.get()};
  // The wait must come before returning, since the memory views are locals and the caller reads y
  // straight away.
  if (a.primitive_execute(r->primitive, s, n, args) != dnnl_success || a.stream_wait(s) != dnnl_success)
    throw std::bad_alloc();
}

// Reverses pack's reorder, giving W back as out x in, row-major; it works for adopted weights too.
// Other forms yield an empty vector, which callers must check for.
std::vector<float> packed_matmul::unpacked() const {
  std::vector<float> w;
  if (form_ != matmul_form::f32) return w;
  w.resize(static_cast<std::size_t>(out_) * in_);
  api_->single_thread();
  if (!reorder(*api_, packed_md_, packed_, plain_md(*api_, in_, out_, dnnl_f32, dnnl_ba), w.data())) throw std::bad_alloc();
  return w;
}

}  // namespace w2v
