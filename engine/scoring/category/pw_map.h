#pragma once
// Piecewise remapping of one score through a named record of a piecewise resource: the first
// segment (stored order) whose closed range holds the value gives value * slope + intercept,
// clamped to [low, high].
//   1282 "资源缺失": no resource, or no record of the key;
//   1290 "资源数据冲突": the value lies in no segment (the value is left unchanged).
namespace sres {
class pw_res_i;
}

namespace scorecalc {

int Get_feature_pw(sres::pw_res_i* res, const char* key, float* value, float low, float high);
// The same with the key fixed to "score".
int Get_feature_pw(sres::pw_res_i* res, float* value, float low, float high);

}  // namespace scorecalc
