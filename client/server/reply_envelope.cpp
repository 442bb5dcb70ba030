/*
 * Turns a reply's raw text into a ReplyEnvelope: a flat scan bounds the nesting, rapidjson parses,
 * then the members are picked out. The first check that fails sets the fault and returns, leaving
 * code and body at their defaults.
 */
#include "client/server/reply_envelope.h"

#include <rapidjson/document.h>

#include <climits>

#include "client/server/curl_ex.h"

bool JsonDepthWithin(const char* text, std::size_t length, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (inString) {
      // Steps over the escaped character, so the quote in \" does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  // Unbalanced brackets also pass; the parser rejects those.
  return true;
}

ReplyEnvelope ParseReplyEnvelope(const char* text, std::size_t length) {
  ReplyEnvelope out;
  // The parser, the printer and the destructor of a document all recurse once per level.
  if (!JsonDepthWithin(text, length, kReplyDepthLimit)) {
    out.fault = ReplyEnvelope::kNotJson;
    // The parser has not run here, so this code stands for the depth refusal.
    out.parseError = rapidjson::kParseErrorTermination;
    return out;
  }
  rapidjson::Document json;
  json.Parse(text, length);
  if (json.HasParseError()) {
    out.fault = ReplyEnvelope::kNotJson;
    out.parseError = static_cast<int>(json.GetParseError());
    return out;
  }
  if (!json.IsObject() || !json.HasMember("code") || !json["code"].IsNumber()) {
    out.fault = ReplyEnvelope::kNoEnvelope;
    return out;
  }
  const rapidjson::Value& code = json["code"];
  if (code.IsInt()) {
    out.code = code.GetInt();
  } else {
    // A code outside the int range is no code of the service.
    const double d = code.GetDouble();
    // The range test must precede the cast, which is undefined for values an int cannot hold.
    if (!(d >= static_cast<double>(INT_MIN) && d <= static_cast<double>(INT_MAX))) {
      out.fault = ReplyEnvelope::kNoEnvelope;
      return out;
    }
    // Fractions are cut toward zero: 3.7 gives 3.
    out.code = static_cast<int>(d);
  }
  if (json.HasMember("body")) out.body = JsonValueToString(json["body"]);
  if (json.HasMember("msg")) {
    out.hasMsg = true;
    out.msgIsText = json["msg"].IsString();
    if (out.msgIsText) out.msg.assign(json["msg"].GetString(), json["msg"].GetStringLength());
  }
  return out;
}
