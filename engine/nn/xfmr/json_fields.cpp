/*
 * Reads a configuration file's text, parses it and takes checked values out of the parsed tree.
 * The scalar getters share one path: given() looks the field up and settles missing and null, then
 * the getter checks the value and writes its output only once that passes. A field's refusal goes
 * through fail(), which fills *error and returns false so that a getter can return it directly. A
 * json_fields refers to the document and the error string, so both must outlive it.
 */
#include "engine/nn/xfmr/json_fields.h"

#include <fstream>
#include <sstream>

#include <rapidjson/error/en.h>

namespace xfmr {

bool read_text(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return static_cast<bool>(in) || in.eof();
}

bool parse_json(const std::string& text, const std::string& file, bool lists_too, rapidjson::Document* d,
                std::string* error) {
  d->Parse(text.data(), text.size());
  if (d->HasParseError()) {
    *error = file + ": not JSON (" + rapidjson::GetParseError_En(d->GetParseError()) + " at byte " +
             std::to_string(d->GetErrorOffset()) + ")";
    return false;
  }
  if (!d->IsObject() && !(lists_too && d->IsArray())) {
    *error = file + (lists_too ? ": neither a JSON object nor a list" : ": not a JSON object");
    return false;
  }
  return true;
}

bool json_fields::fail(const std::string& field, const std::string& what) const {
  *error = file + ": " + field + " " + what;
  return false;
}

const rapidjson::Value* json_fields::find(const char* name) const {
  // FindMember asserts on anything but an object, so other values are answered here.
  if (!v.IsObject()) return nullptr;
  auto it = v.FindMember(name);
  return it == v.MemberEnd() ? nullptr : &it->value;
}

const rapidjson::Value* json_fields::given(const char* name, bool required, bool* ok) const {
  const rapidjson::Value* x = find(name);
  // Null counts as missing only for an optional field; a required null is returned and then
  // refused by the getter's type check.
  if (x && !(x->IsNull() && !required)) {
    *ok = true;
    return x;
  }
  *ok = required ? fail(name, "is missing") : true;
  return nullptr;
}

bool json_fields::integer(const char* name, int lo, int hi, int* out, bool required) const {
  bool ok;
  const rapidjson::Value* x = given(name, required, &ok);
  if (!x) return ok;
  // The type is tested first because GetInt64 asserts on other values; 12.0 is refused too, being
  // parsed as a double. The range held within int keeps the cast below exact.
  if (!x->IsInt64() || x->GetInt64() < lo || x->GetInt64() > hi)
    return fail(name, "must be an integer in " + std::to_string(lo) + " .. " + std::to_string(hi));
  *out = static_cast<int>(x->GetInt64());
  return true;
}

bool json_fields::number(const char* name, double* out, bool required) const {
  bool ok;
  const rapidjson::Value* x = given(name, required, &ok);
  if (!x) return ok;
  if (!x->IsNumber()) return fail(name, "must be a number");
  *out = x->GetDouble();
  return true;
}

bool json_fields::boolean(const char* name, bool* out, bool required) const {
  bool ok;
  const rapidjson::Value* x = given(name, required, &ok);
  if (!x) return ok;
  if (!x->IsBool()) return fail(name, "must be true or false");
  *out = x->GetBool();
  return true;
}

bool json_fields::text(const char* name, std::string* out, bool required) const {
  bool ok;
  const rapidjson::Value* x = given(name, required, &ok);
  if (!x) return ok;
  if (!x->IsString()) return fail(name, "must be a string");
  out->assign(x->GetString(), x->GetStringLength());
  return true;
}

bool json_fields::one_of(const char* name, std::initializer_list<const char*> allowed, bool required) const {
  bool ok;
  // An optional field that is missing or null passes here, so text() below can read it as
  // required.
  if (!given(name, required, &ok)) return ok;
  std::string got;
  if (!text(name, &got)) return false;
  for (const char* a : allowed)
    if (got == a) return true;
  // The list must hold at least one value, since its first is read here.
  return fail(name, "is \"" + got + "\"; only \"" + *allowed.begin() + "\" is supported");
}

bool json_fields::int_list(const char* name, int lo, int hi, std::vector<int>* out) const {
  const rapidjson::Value* x = find(name);
  if (!x) return fail(name, "is missing");
  if (!x->IsArray() || x->Empty()) return fail(name, "must be a list of integers");
  // Cleared before the elements are checked, so a refusal midway leaves those already accepted:
  // [4, 8, -1] with lo 1 leaves 4 and 8.
  out->clear();
  for (const auto& e : x->GetArray()) {
    if (!e.IsInt64() || e.GetInt64() < lo || e.GetInt64() > hi)
      return fail(name, "must hold integers in " + std::to_string(lo) + " .. " + std::to_string(hi));
    out->push_back(static_cast<int>(e.GetInt64()));
  }
  return true;
}

}  // namespace xfmr
