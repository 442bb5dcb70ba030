#include "engine/speech/bindings/mlp_lib.h"

#include "platform/win/cpuid.h"

namespace mlp_ns {

mlp_lib::mlp_lib()
    : library_binding("netcalc.dll",
                      {"MLPResourceAdd", "MLPDecodeModuleCreate", "MLPDecodeModuleTransform", "MLPDecodeModuleDestroy",
                       "MLPResourceDelete", "MLPSetResourceBias", "MLPGetResourceBias", "MLPAddResourceBias",
                       "MLPGetHid2OutParam", "MLPDecodeModuleTransformEx"}) {}

mlp_lib& mlp_lib::instance() { return sp::bound_library<mlp_lib>::instance(); }

void mlp_lib::before_load() {
  const std::uint32_t ecx = win::GetCpuidInfo().leaf1_ecx;
  const bool sse3 = (ecx & 1u) != 0, ssse3 = ((ecx >> 9) & 1u) != 0;
  needs_sse2_res_ = !(sse3 && ssse3);
}

}  // namespace mlp_ns
