#pragma once
// One of the network's fixed products, Y = X W^T with W (out x in) a weight matrix, through
// oneDNN's matmul primitive (dnnl_api.h): W reordered once, when the product is made, into the
// layout the library prefers for it (asked with the memory format `any`; the same layout serves
// every row count), and what follows the sums done inside the primitive as its post-ops: the bias,
// the bias and GELU (erf form), or the bias and the destination's old values (a residual), or,
// for the front end's convolutions (a run of taps a product, each adding to the last), the old
// values and then GELU. A primitive is made for each row count (and input row stride) the product
// meets and kept (a few dozen at most), so a window of the same length as the last one makes none. run() works on the calling thread alone
// (its scratch the thread's own), so any number of threads may run one product at once, each over
// rows of its own.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/nn/w2v/dnnl_api.h"
#include "platform/base/mutex.h"

namespace w2v {

// The product's numbers: float inputs, weights and outputs; or unsigned 8-bit inputs by signed
// 8-bit weights into 32-bit integer sums.
enum class matmul_form { f32, u8s8s32 };
// What the primitive adds to the sums (the float form only), in this order: the bias, the
// destination's old values (add), GELU; or (scale_shift_gelu) each column times a scale and plus a
// shift given at each run (a normalisation known only once the input is: run_scaled), then GELU.
enum class matmul_tail { none, bias, bias_gelu, bias_add, gelu, add, add_gelu, scale_shift_gelu };

class packed_matmul {
 public:
  // W (out x in, row-major: float for f32, std::int8_t for u8s8s32) reordered; bias (out floats)
  // read by the tails that name it (it must outlive the product). Null and *error where the
  // library gives no matmul for the shape or no memory.
  static std::unique_ptr<packed_matmul> pack(const dnnl_api& api, matmul_form form, const void* w, int out, int in,
                                             const float* bias, matmul_tail tail, std::string* error);
  // The float form's product over weights reordered earlier (a reordered copy, reordered_copy.h):
  // `reordered` (bytes long, 64-byte aligned, outliving the product) used in place, as made for
  // `layout`, which must be the layout the library asks for this product now (the same processor,
  // library and tail) and of the same size. Null and *error otherwise: the caller reorders again.
  static std::unique_ptr<packed_matmul> adopt(const dnnl_api& api, const void* reordered, std::size_t bytes,
                                              const dnnl_memory_desc_t& layout, int out, int in, const float* bias,
                                              matmul_tail tail, std::string* error);
  ~packed_matmul();
  packed_matmul(const packed_matmul&) = delete;
  packed_matmul& operator=(const packed_matmul&) = delete;

  // Rows [0, m) of Y (m x out, row-major; float or std::int32_t) from X (m x in, its rows ldx
  // values apart, 0: in; float or std::uint8_t); with the add tails Y's old values are added.
  // Throws std::bad_alloc when the library can make or run no primitive for m rows.
  void run(int m, const void* x, void* y, int ldx = 0) const;
  // run() of the scale_shift_gelu tail: Y = GELU((X W^T) scale + shift), scale and shift out floats
  // each, a column's own.
  void run_scaled(int m, const float* x, float* y, const float* scale, const float* shift) const;
  // W back in its plain form (out x in, row-major), from the reordered copy (the float form).
  std::vector<float> unpacked() const;

  int out() const { return out_; }
  int in() const { return in_; }
  matmul_form form() const { return form_; }
  std::size_t bytes() const { return bytes_; }
  // The reordered weights (bytes() of them) and their layout, as a reordered copy keeps them.
  const void* reordered() const { return packed_; }
  const dnnl_memory_desc_t& layout() const { return packed_md_; }
  // The library's implementation ("brg:avx512_core").
  const std::string& impl() const { return impl_; }

 private:
  struct rows_primitive;
  packed_matmul() = default;
  bool with_bias() const {
    return tail_ == matmul_tail::bias || tail_ == matmul_tail::bias_gelu || tail_ == matmul_tail::bias_add;
  }
  // The primitive for m rows (made and kept at the first call for m).
  std::shared_ptr<const rows_primitive> primitive_for(int m, int ldx) const EXCLUDES(lock_);
  dnnl_primitive_desc_t make_pd(int m, int ldx, const dnnl_memory_desc_t& weights) const;
  // The product's description with the layout the library prefers (packed_md_, impl_); false and
  // *error where it has none but its reference code.
  static std::unique_ptr<packed_matmul> describe(const dnnl_api& api, matmul_form form, int out, int in,
                                                 const float* bias, matmul_tail tail, std::string* error);
  void execute(int m, const void* x, void* y, int ldx, const float* scale, const float* shift) const;

  const dnnl_api* api_ = nullptr;
  matmul_form form_ = matmul_form::f32;
  matmul_tail tail_ = matmul_tail::none;
  int out_ = 0, in_ = 0;
  const float* bias_ = nullptr;
  dnnl_memory_desc_t packed_md_{};
  void* packed_ = nullptr;  // the reordered weights, 64-byte aligned
  bool owned_ = true;       // packed_ is the product's own (else a reordered copy's)
  std::size_t bytes_ = 0;
  std::string impl_;
  mutable vek::Mutex lock_;
  mutable std::map<std::pair<int, int>, std::shared_ptr<const rows_primitive>> kept_ GUARDED_BY(lock_);
};

}  // namespace w2v
