/*
 * Gives the sub-modules one argument order over the engine's attribute calls, which each order
 * theirs differently, and adds the small lookups they share. Reads take no pool; writes take the
 * caller's pool and the common flags.
 */
#include "engine/checks/detectcalc/paper_access.h"

#include <pthread.h>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/inner/tree_values.h"
#include "engine/framework/getters.h"
#include "engine/framework/srconf.h"
#include "engine/res/res_object.h"
#include "engine/res/res_resource.h"
#include "engine/resmanage/res_pack_if.h"
#include "engine/scoring/mapping/mapping_strategies.h"
#include "platform/win/file.h"

namespace detectcalc {

int read_int(DOMElement* node, const char* name, std::int32_t* out) {
  return get_private_attr_int(nullptr, node, name, out, false);
}

int read_float(DOMElement* node, const char* name, float* out) {
  return get_private_attr_float(name, node, nullptr, out);
}

int read_text(DOMElement* node, const char* name, std::string* out) { return get_private_attr_text(name, node, out); }

int write_int(heap_mgr* pools, DOMElement* node, const char* name, std::int32_t value) {
  return put_heap_value(pools, name, node, value, k_attr_flags);
}

int write_float(heap_mgr* pools, DOMElement* node, const char* name, float value) {
  return put_heap_float(pools, node, name, value, k_attr_flags);
}

int write_text(heap_mgr* pools, DOMElement* node, const char* name, const std::string& value) {
  return put_heap_string(pools, value.c_str(), node, name, k_attr_flags);
}

// The root element's parent is the document node, not an element, so the root gives null.
DOMElement* parent_of(DOMElement* node) {
  auto* parent = node ? node->getParentNode() : nullptr;
  return parent && parent->getNodeType() == xercesc::DOMNode::ELEMENT_NODE ? static_cast<DOMElement*>(parent)
                                                                           : nullptr;
}

// Only the first letter counts, in lower case: "er" is a vowel, "ng" is not.
bool is_vowel(const std::string& content) {
  if (content.empty()) return false;
  const char c = content[0];
  return c == 'a' || c == 'i' || c == 'u' || c == 'e' || c == 'o';
}

sres::res_if* find_interface(const char* package_name, const char* name) {
  sres::SRes_Pack* package = package_name && *package_name ? map_stg::find_package(package_name) : nullptr;
  sres::SRes_Resource* res = package && name && *name ? package->find_resource(name, nullptr) : nullptr;
  void* p = nullptr;
  // Any failed step ends in null, so callers need one test.
  if (!res || res->query_if(nullptr, &p) != 0 || !p) return nullptr;
  // The pointer arrives as void*, so this cast relies on query_if handing out exactly a res_if*;
  // find_resource_as then checks the wanted type with dynamic_cast.
  return static_cast<sres::res_if*>(p);
}

std::string debug_folder() {
  auto* conf = static_cast<cfg::srconf_i*>(*pexa::get_srconf());
  const char* log = conf ? conf->log_folder() : nullptr;
  // The 13-character prefix, up to 16 hex digits and the terminator need 30 bytes.
  char sub[40];
  // The thread's id is in the name, so modules running on different threads at once write to
  // different folders.
  std::snprintf(sub, sizeof sub, "detectcalc_0x%lx", static_cast<unsigned long>(pthread_self()));
  // The engine's folders may be written with backslashes: the folder made is the normalised path.
  const std::string folder = win::NormalizePath(std::string(log && *log ? log : ".") + "/" + sub);
  // With an error code the call reports failure without throwing. ec is tested, not the result,
  // because an existing folder yields false without being an error.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return ec ? std::string() : folder;
}

}  // namespace detectcalc
