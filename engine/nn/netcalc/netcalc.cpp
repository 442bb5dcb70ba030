/*
 * Offers networks and modules through plain functions: a resource owns a loaded network, and a
 * module is handed out as a 64-bit handle that is really its pointer. The usual order is to add a
 * resource, create modules over it, transform windows, destroy the modules and only then delete
 * the resource, since modules read its network in place. The choice between plain and vector
 * products is made once per process and copied into each resource as it is loaded. Bias changes
 * act on the network itself, so each module over it sees them in its next batch.
 */
#include "engine/nn/netcalc/netcalc.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#include "engine/nn/ffnet/ffnet_module.h"
#include "platform/win/cpuid.h"

namespace netcalc {

namespace {

// The flag guards the first detection only; g_plain is atomic because set_plain_products may
// change it later while other threads read it.
std::once_flag g_choice_once;
std::atomic<bool> g_plain{false};

// Handle 0 becomes a null pointer, which the module functions turn down. Any other value is taken
// as it is, so it must come from module_create and not yet be destroyed.
ffnet::dnn_module* module_of(std::uint64_t handle) {
  return reinterpret_cast<ffnet::dnn_module*>(static_cast<std::uintptr_t>(handle));
}

// round(v * 2^b): the product in single precision, rounded half away from zero, held within 32 bits.
std::int32_t fixed_of(float v, int b) {
  const float product = v * std::ldexp(1.0f, b);
  if (std::isnan(product)) return 0;
  // With b = 2, 0.625 becomes 2.5 and rounds to 3, and -0.625 rounds to -3.
  const double r = std::round(static_cast<double>(product));
  // The limits are tested in double, which holds both exactly, before the cast, because converting
  // an out-of-range value is undefined.
  if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

std::int32_t saturated_sum(std::int32_t a, std::int32_t b) {
  const std::int64_t s = static_cast<std::int64_t>(a) + b;
  if (s > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (s < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(s);
}

// Sets (add false) or adds the values to every layer's biases, layer after layer.
int change_bias(MLPResource* res, const float* values, int count, bool add) {
  // The count must match the network's total exactly, and this is checked before the first write,
  // so a refused call changes nothing.
  if (!res || !values || count <= 0 || count != ffnet::dnn_bias_count(res->net)) return -1;
  const ffnet::dnn_net& net = res->net;
  const bool flt = net.kind() == ffnet::dnn_kind::float32;
  const float* v = values;
  for (int j = 0; j < net.layers; ++j) {
    // The values are packed without padding: layers of 4 and 3 take values 0 to 3 and 4 to 6.
    // Biases of padding rows past size[j] are not touched.
    for (int r = 0; r < net.size[j]; ++r, ++v) {
      if (flt) {
        float& b = static_cast<float*>(net.biases[j])[r];
        b = add ? b + *v : *v;
      } else {
        std::int32_t& b = static_cast<std::int32_t*>(net.biases[j])[r];
        const std::int32_t q = fixed_of(*v, net.bq[j]);
        // Each call rounds its own values before adding, so small steps can vanish: with bq = 0,
        // adding 0.4 twice leaves the bias unchanged.
        b = add ? saturated_sum(b, q) : q;
      }
    }
  }
  return 0;
}

}  // namespace

bool plain_products() {
  std::call_once(g_choice_once, [] {
    const char* setting = std::getenv("NETCALC_PLAIN");
    // Bit 9 of ECX in CPUID leaf 1 reports SSSE3.
    const bool ssse3 = ((win::GetCpuidInfo().leaf1_ecx >> 9) & 1u) != 0;
    // Without SSSE3 the plain loops are used whatever the setting says; with it, only the exact
    // text 1 selects them.
    g_plain = !ssse3 || (setting && std::strcmp(setting, "1") == 0);
  });
  return g_plain;
}

void set_plain_products(bool plain) {
  // Forces the detection to happen first. Otherwise a later first call of plain_products would run
  // it and overwrite the value set here.
  plain_products();
  g_plain = plain;
}

int resource_add(const void* blob, int size, MLPResource** res) {
  if (!res) return -1;
  *res = nullptr;
  if (!blob || size <= 0) return -1;
  auto* r = new (std::nothrow) MLPResource;
  if (!r) return -1;
  // Copied at load, so a later set_plain_products reaches only resources added after it.
  r->net.plain_product = plain_products();
  const int rc = ffnet::dnn_net_from_blob(blob, static_cast<std::size_t>(size), &r->net, 0);
  if (rc != 0) {
    delete r;
    // Passes on the loader's own code, which need not be -1; *res stays null.
    return rc;
  }
  *res = r;
  return 0;
}

// Clears the caller's pointer, so a second call finds null and returns 0. Modules over this
// network must be gone before.
int resource_delete(MLPResource** res) {
  if (!res) return -1;
  if (*res) {
    ffnet::dnn_net_release(&(*res)->net);
    delete *res;
    *res = nullptr;
  }
  return 0;
}

int module_create(std::uint64_t* handle, MLPResource* res, int act_bits) {
  if (!handle) return -1;
  *handle = 0;
  if (!res) return -1;
  ffnet::dnn_module* m = nullptr;
  if (ffnet::dnn_module_create(&res->net, act_bits, &m) != 0) return -1;
  *handle = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(m));
  return 0;
}

int module_get_head(std::uint64_t handle, int* feat_dim, int* window, int* out_width) {
  // Handle 0 yields a null network and so -1; the outputs are written only when all the pointers
  // are present.
  const ffnet::dnn_net* net = ffnet::dnn_module_net(module_of(handle));
  if (!net || !feat_dim || !window || !out_width) return -1;
  *feat_dim = net->feat_dim;
  *window = net->window;
  *out_width = net->out_width;
  return 0;
}

int module_transform(std::uint64_t handle, const float* window, float* dest, int last, int* counter) {
  return ffnet::dnn_module_transform(module_of(handle), window, dest, last, counter);
}

int module_transform_ex(std::uint64_t handle, const float* window, std::int16_t* dest, int last, int* counter) {
  return ffnet::dnn_module_transform_ex(module_of(handle), window, dest, last, counter);
}

int module_destroy(std::uint64_t handle) {
  // Reports handle 0 as an error, though dnn_module_destroy itself would accept null.
  if (handle == 0) return -1;
  ffnet::dnn_module_destroy(module_of(handle));
  return 0;
}

int set_resource_bias(MLPResource* res, const float* values, int count) {
  return change_bias(res, values, count, false);
}

int add_resource_bias(MLPResource* res, const float* values, int count) { return change_bias(res, values, count, true); }

int get_resource_bias(MLPResource* res, std::int32_t** fixed, float** values, int* count) {
  if (!res || !fixed || !values || !count) return -1;
  const ffnet::dnn_net& net = res->net;
  const int n = ffnet::dnn_bias_count(net);
  *count = n;
  // Frees what an earlier call returned, so on entry both pointers must be null or come from
  // malloc, never uninitialised. The new array belongs to the caller, and only the pointer
  // matching the network's kind is set.
  std::free(*fixed);
  std::free(*values);
  *fixed = nullptr;
  *values = nullptr;
  const bool flt = net.kind() == ffnet::dnn_kind::float32;
  // Both int32 and float take 4 bytes, so one allocation and one copy loop serve either kind.
  void* array = std::malloc(static_cast<std::size_t>(n) * 4);
  if (!array) return -1;
  auto* out = static_cast<unsigned char*>(array);
  for (int j = 0; j < net.layers; ++j) {
    std::memcpy(out, net.biases[j], static_cast<std::size_t>(net.size[j]) * 4);
    out += static_cast<std::size_t>(net.size[j]) * 4;
  }
  if (flt) *values = static_cast<float*>(array);
  else *fixed = static_cast<std::int32_t*>(array);
  return 0;
}

int get_hid2out_param(MLPResource* res, MLPHid2OutParam* out) {
  if (!res || !out) return -1;
  const ffnet::dnn_net& net = res->net;
  const int last = net.layers - 1;
  std::memset(out, 0, sizeof *out);
  out->hidden_width = net.padded[last - 1];
  out->output_width = net.size[last];
  out->window = net.window;
  out->one = 1;
  // A float network returns just the dimensions; the pointers and scales keep the zeros of the
  // memset.
  if (net.kind() == ffnet::dnn_kind::float32) return 0;
  const int shift = net.bq[last] - (net.wq[last] + ffnet::k_act16_bits);
  // With wq = 6 and bq = 20 the shift is 20 - 17 = 3 and the multiplier 8. A shift of 0 is given
  // as 0 and not as 1, so the reader has to treat 0 as no scaling.
  out->shift_multiplier = shift != 0 ? static_cast<std::int32_t>(1u << shift) : 0;
  out->output_scale = std::ldexp(1.0f, -net.bq[last]);
  // Borrowed from the network, not copied: the pointers end with the resource, and the biases
  // follow later bias changes.
  out->weights = static_cast<const std::int16_t*>(net.weights[last]);
  out->biases = static_cast<const std::int32_t*>(net.biases[last]);
  return 0;
}

}  // namespace netcalc
