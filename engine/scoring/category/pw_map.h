#pragma once
// Piecewise remapping of one score through a named record of a piecewise resource: the first
// segment (stored order) whose closed range holds the value gives value * slope + intercept,
// clamped to [low, high].
//   1282 "资源缺失": no resource, or no record of the key;
//   1290 "资源数据冲突": the value lies in no segment (the value is left unchanged).
#include <string>

class paper_info_mgr_i;
namespace sres {
class pw_res_i;
class SRes_Resource;
}  // namespace sres

namespace scorecalc {

int Get_feature_pw(sres::pw_res_i* res, const char* key, float* value, float low, float high);
// The same with the key fixed to "score".
int Get_feature_pw(sres::pw_res_i* res, float* value, float low, float high);

// The piecewise interface of a resource, or null.
sres::pw_res_i* pw_of(sres::SRes_Resource* res);
// The piecewise resource of that name in that package, or null.
sres::pw_res_i* find_pw_in_package(const std::string& package, const std::string& name);

// The piecewise table an item uses: the default resource of the package must exist (else 1282
// with "<who> Cannot find default resource %s."). When the paper has a "node" whose node_name is
// paper_name with a non-blank "content", a new resource of the default's kind named paper_name
// plus a unique stamp is loaded from that text (*resolved its name, *created true; 1281 when it
// cannot be made). A failed load removes it and is returned, unless keep_failed_load (the empty
// resource is then kept and only logged). Otherwise *resolved is the default's name and *created
// false. Without a paper nothing is resolved and 0 is returned.
int load_paper_pw_res(const std::string& package, const std::string& default_name, paper_info_mgr_i* paper,
                      const std::string& paper_name, std::string* resolved, bool* created, const char* who,
                      bool keep_failed_load = false);
// Removes a resource that load_paper_pw_res made (nothing for an empty or unknown name).
void release_pw_res(const std::string& package, const std::string& name);

}  // namespace scorecalc
