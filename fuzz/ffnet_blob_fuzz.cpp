// A network blob as the quality library takes it (resource 3, an image record around the blob)
// and as the network code builds it with each output kind: arbitrary bytes are refused or become a
// network whose module runs a flushed window and a batch of four.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/nn/ffnet/ffnet.h"
#include "engine/nn/ffnet/ffnet_module.h"
#include "tests/engine/quality/testutil/image_record.h"
#include "engine/quality/tonal_network.h"

namespace {

void run_windows(const ffnet::dnn_net* net) {
  ffnet::dnn_module* m = nullptr;
  if (ffnet::dnn_module_create(net, 5, &m) != 0) return;
  const std::size_t inputs = static_cast<std::size_t>(net->feat_dim) * net->window;
  std::vector<float> window(inputs, 0.25f);
  std::vector<float> out(static_cast<std::size_t>(net->out_width) * 5);
  int counter = 0;
  ffnet::dnn_module_transform(m, window.data(), out.data(), 1, &counter);
  for (int w = 1; w < 5; ++w) ffnet::dnn_module_transform(m, window.data(), out.data() + net->out_width * w, 0, &counter);
  if (counter != 5) __builtin_trap();
  ffnet::dnn_module_destroy(m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The record on the heap at its exact size, so a read past it is seen.
  const std::vector<std::uint8_t> record = tonal_testutil::image_record(data, size);
  ffnet::dnn_net* net = nullptr;
  if (tonal::network_load(record.data(), &net) == 0) {
    run_windows(net);
    tonal::network_release(net);
  } else if (net) {
    __builtin_trap();
  }
  std::vector<std::uint8_t> blob(data, data + size);
  for (int kind = 1; kind <= 2; ++kind) {
    ffnet::dnn_net other;
    if (ffnet::dnn_net_from_blob(blob.empty() ? nullptr : blob.data(), blob.size(), &other, kind) != 0) break;
    // Small networks only: the fuzzer's time goes to the reader, not to products.
    if (static_cast<long>(other.feat_dim) * other.window <= 4096) run_windows(&other);
    ffnet::dnn_net_release(&other);
  }
  return 0;
}
