#pragma once
// What the error-detection sub-modules share for reading and writing the recognised paper: typed
// reads of node attributes, the writes with the flags 257 from the module's pools, the vowel test,
// the typed resources of the package "en" and the module's debug folder.
#include <cstdint>
#include <string>

#include <xercesc/util/XercesDefs.hpp>

#include "engine/framework/trace.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END
using DOMElement = XERCES_CPP_NAMESPACE::DOMElement;
class heap_mgr;
namespace sres {
class res_if;
}

namespace detectcalc {

constexpr std::int32_t k_attr_flags = 257;
constexpr std::int32_t k_deleted = 16;  // dp_message of a paper node the reader left out
constexpr int k_link = 1;  // the paper tree's link set of paper nodes (silence and fillers left out)

// Reads: 0, 2055 "找不到数据" when the node has no such attribute (out untouched), 6 for a null node.
int read_int(DOMElement* node, const char* name, std::int32_t* out);
int read_float(DOMElement* node, const char* name, float* out);
int read_text(DOMElement* node, const char* name, std::string* out);
// Writes (flags 257) from pools: 0 or the store's code.
int write_int(heap_mgr* pools, DOMElement* node, const char* name, std::int32_t value);
int write_float(heap_mgr* pools, DOMElement* node, const char* name, float value);
int write_text(heap_mgr* pools, DOMElement* node, const char* name, const std::string& value);

// The trace and timing lines of one step.
struct step_scope {
  explicit step_scope(const char* name) : timer(name), trace(name) {}
  perf_timer timer;
  func_trace trace;
};

// The node's parent element, or null.
DOMElement* parent_of(DOMElement* node);

// A phone whose content begins with one of the letters of "aiueo".
bool is_vowel(const std::string& content);

// The resource of that name in the package (or "en") as the interface T, or null.
sres::res_if* find_interface(const char* package, const char* name);
template <class T>
T* find_resource_as(const char* package, const char* name) {
  return dynamic_cast<T*>(find_interface(package, name));
}
template <class T>
T* find_en_resource_as(const char* name) {
  return find_resource_as<T>("en", name);
}

// The engine instance's debug folder of this module: the subfolder "detectcalc_0x<thread>" of the
// engine's log folder (of "." without one), made when missing; "" when it cannot be made.
std::string debug_folder();

}  // namespace detectcalc
