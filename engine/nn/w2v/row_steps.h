#pragma once
// The pass's steps between its projections through oneDNN's primitives (dnnl_api.h), where the
// float products are oneDNN's (float_library.h): a head's self-attention (the scores Q K^T with
// the scale inside the product, their softmax, the context P V) and the layer norm of rows. The
// primitives are made for each row count the pass meets and kept (a few dozen at most: a window
// of the same length as the last one makes none); each call works on the calling thread alone
// (its scratch the thread's own), so any number of threads run them at once, each on rows or a
// head of its own.
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "engine/nn/w2v/dnnl_api.h"
#include "platform/base/mutex.h"

namespace w2v {

class row_steps {
 public:
  // The steps of a network of `hidden` wide rows in `heads` heads, its layer norms' epsilon eps.
  // Null and *error where the library makes no primitive for them.
  static std::unique_ptr<row_steps> make(const dnnl_api& api, int hidden, int heads, float eps, std::string* error);
  ~row_steps();
  row_steps(const row_steps&) = delete;
  row_steps& operator=(const row_steps&) = delete;

  // Head hd's context over T frames into its columns of ctx (T x hidden): softmax(scale Q K^T) V
  // of the head's columns of q, k and v (each T x hidden), scale 1 / sqrt(hidden / heads);
  // scores is T x T floats of the caller's. Throws std::bad_alloc when no primitive can be made
  // or run.
  void attention_head(int T, int hd, const float* q, const float* k, const float* v, float* scores,
                      float* ctx) const;
  // Rows [0, m) of x (m x n) replaced by their layer norm with the gains g and shifts b (n each).
  void layer_norm(int m, int n, float* x, const float* g, const float* b) const;

  // The implementations the library chose ("gemm:jit, jit:avx512_core, simple_layer_normalization:any").
  const std::string& impl() const { return impl_; }

 private:
  enum class step { scores, softmax, context, layer_norm };
  struct primitive;
  row_steps() = default;
  // The primitive of a step for m rows (n: the layer norm's width), made and kept at its first call.
  std::shared_ptr<const primitive> primitive_for(step s, int m, int n) const EXCLUDES(lock_);
  dnnl_primitive_desc_t make_pd(step s, int m, int n) const;
  void execute(const primitive& p, int count, dnnl_exec_arg_t* args) const;

  const dnnl_api* api_ = nullptr;
  int hidden_ = 0, heads_ = 0;
  float eps_ = 0.0f;
  std::string impl_;
  mutable vek::Mutex lock_;
  mutable std::map<std::tuple<step, int, int>, std::shared_ptr<const primitive>> kept_ GUARDED_BY(lock_);
};

}  // namespace w2v
