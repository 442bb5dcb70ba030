/*
 * Moves named values between callers and the private attributes of tree nodes. Records and
 * parameter sets pass through the typed get and put templates, while numeric reads share one
 * helper that widens the stored number to double before each getter narrows it. Stores first check
 * that a heap can be found, from the argument or the node.
 */
#include "engine/data/inner/tree_values.h"

#include <cstdint>

#include "engine/data/params/param_set.h"
#include "engine/framework/ret_code.h"

namespace {

int invalid() { return scom::ret_code(scom::ec::invalid_arg); }
int absent() { return scom::ret_code(scom::ec::data_not_found); }

// The stored number under name as a double: 0, or the getter codes.
int stored_number(const char* name, DOMElement* node, double* out) {
  if (!node || !name || !out) return invalid();
  const data_mgr_impl::private_attr* rec = find_private_attr(name, node);
  if (!rec || !rec->data) return absent();
  // The eight-byte case must come before the general type 3 branch, which would read half of a
  // double as a float.
  if (rec->type == 3 && rec->size == static_cast<std::int32_t>(sizeof(double))) {
    *out = *static_cast<const double*>(rec->data);
  } else if (rec->size < 4) {
    // The casts below read four bytes, so a shorter record must stop here.
    return absent();
  } else if (rec->type == 3) {
    *out = *static_cast<const float*>(rec->data);
  } else if (rec->type == 2) {
    *out = *static_cast<const std::uint32_t*>(rec->data);
  } else {
    *out = *static_cast<const std::int32_t*>(rec->data);
  }
  return 0;
}

}  // namespace

int get_score_result(const char* name, DOMElement* node, eva_data_mgr_i*, tagPXEScoreResult* out) {
  return get_private_value(name, node, out);
}

int put_score_result(heap_mgr* heap, DOMElement* node, const char* name, const tagPXEScoreResult& words,
                     std::int32_t flags) {
  // The heap found here serves only as a check; the store receives the caller's pointer unchanged,
  // even when null.
  if (!node || !name || !heap_or_node(heap, node)) return invalid();
  return put_private_value(heap, node, name, words, flags);
}

int get_private_attr_float(const char* name, DOMElement* node, eva_data_mgr_i*, float* out) {
  if (!out) return invalid();
  double v = 0;
  const int rc = stored_number(name, node, &v);
  if (rc == 0) *out = static_cast<float>(v);
  return rc;
}

int get_private_attr_int(eva_data_mgr_i*, DOMElement* node, const char* name, std::int32_t* out, bool) {
  if (!out) return invalid();
  double v = 0;
  const int rc = stored_number(name, node, &v);
  // Limits are tested before the cast because converting an out-of-range double is undefined: an
  // unsigned 4000000000 gives 2147483647, while -2.9 gives -2.
  if (rc == 0) *out = v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : static_cast<std::int32_t>(v);
  return rc;
}

int put_heap_float(heap_mgr* heap, DOMElement* node, const char* name, float value, std::int32_t flags) {
  if (!node || !name || !heap_or_node(heap, node)) return invalid();
  return put_private_value(heap, node, name, value, flags);
}

int get_param_set(DOMElement* node, const char* name, param_set* set, heap_mgr*) {
  if (!node || !name || !set) return invalid();
  return get_private_value(name, node, set);
}

int put_param_set(const char* name, heap_mgr* heap, std::int32_t flags, const param_set& set, DOMElement* node) {
  if (!node || !name || !heap_or_node(heap, node)) return invalid();
  return put_private_value(heap, node, name, set, flags);
}
