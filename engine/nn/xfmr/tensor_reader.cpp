/*
 * Binds named tensors to float pointers and scans weights for infinities and NaNs. f32 goes
 * through find for the checks, then returns either a pointer into the file's own data or one into
 * a copy held in owned_, so callers must keep both the file and the reader alive. The scan stands
 * apart from the reader and covers the file's float tensors whether taken or not.
 */
#include "engine/nn/xfmr/tensor_reader.h"

#include <cstring>
#include <utility>

namespace xfmr {

tensor_reader::tensor_reader(const safetensors_file& file, rules how) : file_(file), how_(std::move(how)) {}

const safetensors_file::tensor* tensor_reader::find(const std::string& name, const std::vector<std::int64_t>& shape,
                                                    std::string* error) {
  const safetensors_file::tensor* t = file_.find(name);
  if (!t) {
    *error = how_.file + ": no tensor " + name;
    return nullptr;
  }
  if (t->shape != shape) {
    *error = how_.file + ": tensor " + name + " has the shape " + shape_text(t->shape) + "; the config gives " +
             shape_text(shape);
    return nullptr;
  }
  if (t->dtype != "F32" && t->dtype != "F16" && t->dtype != "BF16") {
    *error = how_.file + ": tensor " + name + " has the dtype " + t->dtype + "; only F32, F16 and BF16 are read";
    return nullptr;
  }
  // Reached only after all three checks pass, but f32 may still refuse the tensor afterwards, and
  // the name then stays taken.
  taken_.insert(name);
  return t;
}

const float* tensor_reader::f32(const std::string& name, const std::vector<std::int64_t>& shape, std::string* error) {
  const safetensors_file::tensor* t = find(name, shape, error);
  if (!t) return nullptr;
  const unsigned char* data = file_.data(*t);
  const bool aligned = reinterpret_cast<std::uintptr_t>(data) % how_.alignment == 0;
  if (t->dtype == "F32" && aligned) return reinterpret_cast<const float*>(data);
  if (!how_.widen) {
    *error = how_.file + ": tensor " + name + " is not F32 " + shape_text(shape) + " on a " +
             std::to_string(how_.alignment) + "-byte boundary";
    return nullptr;
  }
  std::size_t count = 1;
  // An empty shape leaves the count at 1, a scalar.
  for (std::int64_t d : shape) count *= static_cast<std::size_t>(d);
  // A deque does not move its elements when it grows at the end, so pointers handed out earlier
  // stay valid.
  std::vector<float>& copy = owned_.emplace_back(count);
  if (t->dtype == "F32") {
    std::memcpy(copy.data(), data, count * sizeof(float));
    return copy.data();
  }
  for (std::size_t i = 0; i < count; ++i) {
    std::uint16_t v;
    std::memcpy(&v, data + 2 * i, 2);
    if (t->dtype == "F16") {
      copy[i] = half_to_float(v);
    } else {
      // A BF16 value is the upper half of an F32: 0x3F80 becomes 0x3F800000, which is 1.0.
      const std::uint32_t bits = static_cast<std::uint32_t>(v) << 16;
      std::memcpy(&copy[i], &bits, 4);
    }
  }
  return copy.data();
}

std::string not_finite_tensor(const safetensors_file& file) {
  for (const auto& [name, t] : file.tensors()) {
    const unsigned char* p = file.data(t);
    const int size = safetensors_dtype_size(t.dtype);
    if (size <= 0 || (t.dtype != "F32" && t.dtype != "F16" && t.dtype != "BF16")) continue;
    const std::size_t n = (t.end - t.begin) / static_cast<std::size_t>(size);
    for (std::size_t i = 0; i < n; ++i) {
      bool finite;
      if (t.dtype == "F32") {
        std::uint32_t bits;
        std::memcpy(&bits, p + 4 * i, 4);
        finite = (bits & 0x7f800000u) != 0x7f800000u;
      } else {
        std::uint16_t bits;
        std::memcpy(&bits, p + 2 * i, 2);
        // An exponent field of all ones marks infinity or NaN in each format; F16's 0x7BFF (65504)
        // passes, 0x7C00 (infinity) does not.
        finite = t.dtype == "F16" ? (bits & 0x7c00u) != 0x7c00u : (bits & 0x7f80u) != 0x7f80u;
      }
      if (!finite)
        return "model.safetensors: tensor " + name + " holds a value that is not a finite number (element " +
               std::to_string(i) + "); the weights are damaged";
    }
  }
  return {};
}

}  // namespace xfmr
