// A network blob as the neural library takes it (MLPResourceAdd with the blob's size): arbitrary
// bytes are refused or become a resource that a module can run, whose biases can be read, set and
// added, and whose output layer can be handed out.
#include <cstdlib>
#include <vector>

#include "engine/nn/netcalc/netcalc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The blob on the heap at its exact size, so a read past it is seen.
  std::vector<std::uint8_t> blob(data, data + size);
  MLPResource* res = nullptr;
  const int rc = netcalc::resource_add(blob.empty() ? nullptr : blob.data(), static_cast<int>(blob.size()), &res);
  if (rc != 0) {
    if (res) __builtin_trap();
    return 0;
  }
  MLPHid2OutParam record;
  netcalc::get_hid2out_param(res, &record);
  std::int32_t* fixed = nullptr;
  float* values = nullptr;
  int count = 0;
  if (netcalc::get_resource_bias(res, &fixed, &values, &count) == 0) {
    std::vector<float> bias(static_cast<std::size_t>(count), 0.125f);
    netcalc::add_resource_bias(res, bias.data(), count);
    netcalc::set_resource_bias(res, bias.data(), count);
  }
  std::free(fixed);
  std::free(values);
  std::uint64_t module = 0;
  if (netcalc::module_create(&module, res, 5) == 0) {
    int feat = 0, window = 0, width = 0;
    netcalc::module_get_head(module, &feat, &window, &width);
    std::vector<float> frames(static_cast<std::size_t>(feat) * window, 0.5f);
    std::vector<float> out(static_cast<std::size_t>(width));
    std::vector<std::int16_t> hidden(static_cast<std::size_t>(record.hidden_width));
    int counter = 0;
    netcalc::module_transform(module, frames.data(), out.data(), 0, &counter);
    netcalc::module_transform(module, frames.data(), out.data(), 1, &counter);
    netcalc::module_transform_ex(module, frames.data(), hidden.data(), 1, &counter);
    netcalc::module_destroy(module);
  }
  netcalc::resource_delete(&res);
  return 0;
}
