#include "engine/scoring/category/pw_map.h"

#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/models/pw_res.h"

namespace scorecalc {

namespace {
int res_missing() { return scom::ret_code(scom::ec::resource_missing); }
}  // namespace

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
  for (int i = 0; i < n && i < sres::pw_off::max_pieces; ++i) {
    const sres::pw_piece p = sres::pw_record_piece(record, i);
    if (p.begin <= *value && *value <= p.end) {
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

}  // namespace scorecalc
