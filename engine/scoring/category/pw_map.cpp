/*
 * Remaps scores through piecewise linear tables and manages the tables that a paper brings with
 * it. load_paper_pw_res settles which table applies and returns its name, find_pw_in_package turns
 * a name into the table, Get_feature_pw applies it, and release_pw_res drops a table made for a
 * paper. The resources live in the package, so callers hold names rather than own them.
 */
#include "engine/scoring/category/pw_map.h"

#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/inner/tree_values.h"
#include "engine/control/named/named_data.h"
#include "engine/framework/unique_stamp.h"
#include "engine/res/models/pw_res.h"
#include "engine/resmanage/res_pack_if.h"
#include "engine/scoring/mapping/mapping_strategies.h"

namespace scorecalc {

namespace {
int res_missing() { return scom::ret_code(scom::ec::resource_missing); }

// Cuts blanks and control characters from both ends. The cast to unsigned char matters: where char
// is signed, bytes of UTF-8 text above 127 would be negative and be cut as blanks.
std::string trim_blanks(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}
}  // namespace

// value is both input and output, so a second call would remap the remapped score. It is written
// only when a segment matches.
int Get_feature_pw(sres::pw_res_i* res, const char* key, float* value, float low, float high) {
  if (!res) {
    log_error("pw_res is NULL!");
    return res_missing();
  }
  const void* record = key ? res->item_by_key(key) : nullptr;
  if (!record || !value) {
    log_error("Get_feature_pw cannot find the pw item of the key \"%s\" in the pw_res!", key ? key : "");
    return res_missing();
  }
  const int n = sres::pw_record_count(record);
  // The loop is bounded by max_pieces as well as by the record's own count, so a larger count in
  // the record does not lead to reading further pieces.
  for (int i = 0; i < n && i < sres::pw_off::max_pieces; ++i) {
    const sres::pw_piece p = sres::pw_record_piece(record, i);
    // Both ends belong to the segment, so a value on a shared border takes the earlier one. A NaN
    // fits none and ends in the error below.
    if (p.begin <= *value && *value <= p.end) {
      // With slope 0.5 and intercept 1 a value of 4 becomes 3, which is then held to low and high.
      const float y = *value * p.slope + p.intercept;
      *value = y > high ? high : (y < low ? low : y);
      return 0;
    }
  }
  log_error("There is no piecewise to the feature %f , the feature named %s!", static_cast<double>(*value), key);
  return scom::ret_code(scom::ec::res_data_conflict);
}

int Get_feature_pw(sres::pw_res_i* res, float* value, float low, float high) {
  return Get_feature_pw(res, "score", value, low, high);
}

sres::pw_res_i* pw_of(sres::SRes_Resource* res) {
  void* p = nullptr;
  if (!res || res->query_if(nullptr, &p) != 0 || !p) return nullptr;
  // The void pointer has to be taken back as res_if first, since dynamic_cast cannot start from
  // void; a resource of another kind then gives null.
  return dynamic_cast<sres::pw_res_i*>(static_cast<sres::res_if*>(p));
}

sres::pw_res_i* find_pw_in_package(const std::string& package, const std::string& name) {
  sres::SRes_Pack* pack = map_stg::find_package(package.c_str());
  return pack && !name.empty() ? pw_of(pack->find_resource(name.c_str(), nullptr)) : nullptr;
}

int load_paper_pw_res(const std::string& package_name, const std::string& default_name, paper_info_mgr_i* paper,
                      const std::string& paper_name, std::string* resolved, bool* created, const char* who,
                      bool keep_failed_load) {
  sres::SRes_Pack* package = map_stg::find_package(package_name.c_str());
  sres::SRes_Resource* def = package ? package->find_resource(default_name.c_str(), nullptr) : nullptr;
  // pw_of passes null through, so this one test covers a missing package, a missing resource and
  // one of the wrong kind. After it both package and def are set.
  if (!pw_of(def)) {
    log_error("%s Cannot find default resource %s.", who, default_name.c_str());
    return res_missing();
  }
  // resolved and created are not touched here, nor on the error returns, so the caller should set
  // them beforehand.
  if (!paper) return 0;
  std::string text;
  DOMElement* node = paper_name.empty() ? nullptr
                                        : paper->find_by_content(paper->get_root(), "node", "node_name",
                                                                 paper_name.c_str(), 0);
  if (node) {
    get_private_attr_text("content", node, &text);
  } else {
    // A missing node is only logged: the text stays empty and the default table is chosen below.
    log_error("%s Cannot find node %s in paper.", who, paper_name.c_str());
  }
  text = trim_blanks(text);
  if (!text.empty()) {
    // The stamp keeps this table apart from others loaded under the same paper_name;
    // release_pw_res later finds it by the full name.
    const std::string made_name = paper_name + scom::make_unique_stamp();
    sres::SRes_Resource* made = nullptr;
    if (package->add_resource(&made, nullptr, def->type(), "", 0) != 0 || !made)
      return scom::ret_code(scom::ec::load_resource);
    if (!made->package()) made->set_package(package);
    made->set_name(made_name.c_str());
    made->set_type(def->type());
    sres::pw_res_i* pw = pw_of(made);
    const int r = pw ? pw->load_from_text_content(text.c_str()) : scom::ret_code(scom::ec::load_resource);
    if (r != 0) {
      log_error("%s --> \"ppr_new_res load failed!\"", who);
      // With keep_failed_load the code goes on to report the resource as created, so the caller
      // has to release it like a loaded one.
      if (!keep_failed_load) {
        int start = 1;
        package->remove_resource_ptr(&start, made);
        return r;
      }
    }
    *created = true;
    *resolved = made_name;
    return 0;
  }
  log_warning("%s paper is not exist \"%s\" res.", who, paper_name.c_str());
  *created = false;
  *resolved = default_name;
  return 0;
}

// Removes whatever resource bears the name, so call it only when load_paper_pw_res set created to
// true; with the default's name it would take the default table out of the package.
void release_pw_res(const std::string& package_name, const std::string& name) {
  if (name.empty()) return;
  sres::SRes_Pack* package = map_stg::find_package(package_name.c_str());
  if (sres::SRes_Resource* res = package ? package->find_resource(name.c_str(), nullptr) : nullptr) {
    int start = 1;
    package->remove_resource_ptr(&start, res);
  }
}

}  // namespace scorecalc
