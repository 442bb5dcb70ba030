#pragma once
// The fields of a model's JSON configuration files, read with their checks: each refusal names
// the file and the field ("config.json: hidden_size must be an integer in 1 .. 4096"). A field
// that is not required may be missing or null; what it fills then keeps its value.
#include <initializer_list>
#include <string>
#include <vector>

#include <rapidjson/document.h>

namespace xfmr {

// The whole file; false when it cannot be read.
bool read_text(const std::string& path, std::string* text);

// text parsed as the file's JSON; false and *error ("<file>: not JSON (<why> at byte N)", "<file>:
// not a JSON object", with lists too "<file>: neither a JSON object nor a list") otherwise.
bool parse_json(const std::string& text, const std::string& file, bool lists_too, rapidjson::Document* d,
                std::string* error);

// The reader of one value's fields (an object; any other value has none).
struct json_fields {
  const rapidjson::Value& v;
  std::string file;
  std::string* error;

  // False, with *error "<file>: <field> <what>".
  bool fail(const std::string& field, const std::string& what) const;
  // The field, or null when it is missing.
  const rapidjson::Value* find(const char* name) const;
  bool integer(const char* name, int lo, int hi, int* out, bool required = true) const;
  bool number(const char* name, double* out, bool required = true) const;
  bool boolean(const char* name, bool* out, bool required = true) const;
  bool text(const char* name, std::string* out, bool required = true) const;
  // A string field whose value must be one of those given ("... is \"relu\"; only \"gelu\" is
  // supported": the first named).
  bool one_of(const char* name, std::initializer_list<const char*> allowed, bool required = true) const;
  // A list of integers, none outside lo .. hi (required, not empty).
  bool int_list(const char* name, int lo, int hi, std::vector<int>* out) const;

 private:
  // The field when given; null otherwise, *ok false (and *error) when it is required.
  const rapidjson::Value* given(const char* name, bool required, bool* ok) const;
};

}  // namespace xfmr
