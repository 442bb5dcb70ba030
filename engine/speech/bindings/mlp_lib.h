#pragma once
// The binding of the neural library netcalc ("netcalc.dll", libnetcalc.so in the engine's bin
// folder): ten of its eleven entry points, bound by name in this order (MLPDecodeModuleGetHead is
// not bound). Before loading, the processor is tested: when CPUID leaf 1 lacks SSE3 (ECX bit 0) or
// SSSE3 (ECX bit 9), needs_sse2_res is set and the DNN scorer takes the network resource meant for
// such processors ("dbn_res_sse2").
#include "engine/nn/netcalc/netcalc_api.h"
#include "engine/speech/bindings/bound_library.h"

namespace mlp_ns {

class mlp_lib : public sp::library_binding {
 public:
  enum proc {
    resource_add, decode_create, decode_transform, decode_destroy, resource_delete, set_bias, get_bias, add_bias,
    hid2out_param, decode_transform_ex, entry_total
  };

  mlp_lib();
  // The process's binding (sp::bound_library<mlp_lib>).
  static mlp_lib& instance();

  bool needs_sse2_res() const { return needs_sse2_res_; }

  decltype(&MLPResourceAdd) add() const { return fn<decltype(&MLPResourceAdd)>(resource_add); }
  decltype(&MLPDecodeModuleCreate) create() const { return fn<decltype(&MLPDecodeModuleCreate)>(decode_create); }
  decltype(&MLPDecodeModuleTransform) transform() const { return fn<decltype(&MLPDecodeModuleTransform)>(decode_transform); }
  decltype(&MLPDecodeModuleDestroy) destroy() const { return fn<decltype(&MLPDecodeModuleDestroy)>(decode_destroy); }
  decltype(&MLPResourceDelete) remove() const { return fn<decltype(&MLPResourceDelete)>(resource_delete); }
  decltype(&MLPSetResourceBias) set_bias_fn() const { return fn<decltype(&MLPSetResourceBias)>(set_bias); }
  decltype(&MLPGetResourceBias) get_bias_fn() const { return fn<decltype(&MLPGetResourceBias)>(get_bias); }
  decltype(&MLPAddResourceBias) add_bias_fn() const { return fn<decltype(&MLPAddResourceBias)>(add_bias); }
  decltype(&MLPGetHid2OutParam) hid2out() const { return fn<decltype(&MLPGetHid2OutParam)>(hid2out_param); }
  decltype(&MLPDecodeModuleTransformEx) transform_ex() const {
    return fn<decltype(&MLPDecodeModuleTransformEx)>(decode_transform_ex);
  }

 protected:
  void before_load() override;

 private:
  template <class F>
  F fn(int e) const {
    return reinterpret_cast<F>(entry(e));
  }
  bool needs_sse2_res_ = false;
};

}  // namespace mlp_ns
