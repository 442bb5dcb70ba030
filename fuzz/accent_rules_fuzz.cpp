// The learner's rule tables on keys from the input: the letter rules of the letter network's
// single-word judgement and the phone rules of the phone ear's, each line "key weight", the last
// line the word (letters) or its phones ("_"-joined) the variants are made of. A key that is no
// rule is refused; the variants of accepted rules are never the word itself nor empty, cost the sum
// of at most two rules' weights, and come cheapest first.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/decode/ctc/accent_rules.h"
#include "engine/nn/phone/transfer_rules.h"

namespace {

std::vector<std::string> split_phones(const std::string& run) {
  std::vector<std::string> out;
  std::string p;
  std::istringstream in(run);
  while (std::getline(in, p, '_'))
    if (!p.empty()) out.push_back(p);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line) && lines.size() < 40;) lines.push_back(line);
  if (lines.empty()) return 0;
  const std::string word = lines.back();
  lines.pop_back();
  std::vector<ctc::accent_rule> letters;
  std::vector<phone::transfer_rule> phones;
  double dearest = 0;
  for (const std::string& line : lines) {
    const std::size_t space = line.rfind(' ');
    const std::string key = line.substr(0, space);
    const double weight = space == std::string::npos ? 1.0 : std::strtod(line.c_str() + space + 1, nullptr);
    ctc::accent_rule a;
    if (ctc::parse_accent_rule(key, weight, &a)) {
      if (!(a.weight >= 0) || a.from == a.to) __builtin_trap();
      letters.push_back(a);
    }
    phone::transfer_rule t;
    if (phone::parse_transfer_rule(key, weight, &t)) {
      if (!(t.weight >= 0) || !std::isfinite(t.weight) || t.from == t.to) __builtin_trap();
      phones.push_back(t);
    }
    if (std::isfinite(weight) && weight > dearest) dearest = weight;
  }
  const std::vector<ctc::accent_variant> lv = ctc::accent_variants(word, letters, 2);
  for (std::size_t i = 0; i < lv.size(); ++i) {
    if (lv[i].text.empty() || lv[i].rules.empty() || lv[i].cost < 0) __builtin_trap();
    if (i > 0 && lv[i].cost < lv[i - 1].cost) __builtin_trap();
  }
  const std::vector<std::string> said = split_phones(word);
  const std::vector<phone::phone_variant> pv = phone::phone_variants(said, phones, 2);
  for (std::size_t i = 0; i < pv.size(); ++i) {
    if (pv[i].phones.empty() || pv[i].phones == said || pv[i].rules.empty()) __builtin_trap();
    if (pv[i].cost < 0 || pv[i].cost > 2 * dearest + 1e-9) __builtin_trap();
    if (i > 0 && pv[i].cost < pv[i - 1].cost) __builtin_trap();
  }
  return 0;
}
