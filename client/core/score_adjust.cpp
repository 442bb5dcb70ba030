/*
 * Parses the score and colour rules from JSON into lists held under one lock, then looks rules up
 * there to rewrite scores. A total score goes from AdjustScore through MatchRule, which yields a
 * rule id, to CalcScore, which applies the matching segment. Word scores go through
 * FindWordColorRule, which finds thresholds by engine text, and WordColorScore, which turns them
 * into a class value. Until rules are loaded, totals and word scores come back unchanged.
 * AdjustDimensionScore is static and uses none of this state.
 */
#include "client/core/score_adjust.h"

#include <cJSON.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "client/core/log.h"
#include "client/core/message_window.h"
#include "platform/base/mutex.h"
#include "vek_paths.h"

namespace {

#define ADJUST_LOG_SOURCE VEK_SOURCE_DIR "/Core\\ScoreAdjust\\ScoreAdjust"

// A colour rule with its keywords compiled once (null: the keyword is empty or not a valid
// regular expression, and matches nothing).
struct ColorEntry {
  ScoreAdjust::WordColorRule rule;
  // Runs parallel to rule.engine_version_keyword, with one entry per keyword, null ones included.
  std::vector<std::shared_ptr<std::regex>> patterns;
};

// Writes a line at once.
void LogNow(int level, const std::string& line) {
  // The line is passed as an argument to "%s", so a percent sign in an id or engine text is not
  // read as a format.
  if (level >= g_vekLogThreshold) VekLogWrite(level, ADJUST_LOG_SOURCE, __LINE__, "%s", line.c_str());
}

// Hands a decision line (already formatted from copies of its values) to the UI thread.
void PostLine(std::string line) {
  // The task owns the line by move, since it may run after the caller's strings are gone.
  CMessageWindow::Post(nullptr, [line = std::move(line)] { LogNow(LOG_INFO, line); });
}

// The attribute lets the compiler check the arguments against the format; 1 and 2 are the
// positions of the format and of the first value.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char small[512];
  // The first vsnprintf uses up the list it is given, so it gets the copy and args stays fresh for
  // the second pass.
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof(small), format, copy);
  va_end(copy);
  std::string out;
  if (n < 0) {
    out.clear();
  } else if (static_cast<size_t>(n) < sizeof(small)) {
    out.assign(small, n);
  } else {
    // One byte more than n makes room for the terminating null, which the second resize cuts off
    // again. A text of exactly 512 characters already comes here, because the small buffer holds
    // 511 and the null.
    out.resize(n + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(n);
  }
  va_end(args);
  return out;
}

// The reading rules of the rule texts: member names in any letter case; a text takes a string
// as it is and a number as its integer in decimal; a number takes a number as it is and a
// string through atof; anything else is empty or 0.
CString Text(const cJSON* object, const char* name) {
  const cJSON* item = cJSON_GetObjectItem(object, name);
  if (cJSON_IsString(item) && item->valuestring != nullptr) return item->valuestring;
  // An id written as the number 12 in the rules therefore equals the text "12" when ids are
  // compared.
  if (cJSON_IsNumber(item)) return Format("%d", item->valueint).c_str();
  return "";
}

// A null object is allowed and gives 0, which LoadWordColorRules relies on for an element without
// a "rule".
double Number(const cJSON* object, const char* name) {
  const cJSON* item = cJSON_GetObjectItem(object, name);
  if (cJSON_IsNumber(item)) return item->valuedouble;
  if (cJSON_IsString(item) && item->valuestring != nullptr) return std::atof(item->valuestring);
  return 0;
}

// The elements of an array member (none when the member is missing or not an array).
std::vector<const cJSON*> Elements(const cJSON* object, const char* name) {
  // The pointers lead into the parsed tree, so they must not be used after cJSON_Delete of its
  // root.
  std::vector<const cJSON*> out;
  const cJSON* array = object == nullptr ? nullptr : cJSON_GetObjectItem(object, name);
  if (!cJSON_IsArray(array)) return out;
  for (const cJSON* e = array->child; e != nullptr; e = e->next) out.push_back(e);
  return out;
}

// A text list: each element read as a text field would be.
std::vector<CString> Texts(const cJSON* object, const char* name) {
  std::vector<CString> out;
  for (const cJSON* e : Elements(object, name)) {
    if (cJSON_IsString(e) && e->valuestring != nullptr) {
      out.push_back(e->valuestring);
    } else if (cJSON_IsNumber(e)) {
      out.push_back(Format("%d", e->valueint).c_str());
    } else {
      // Other kinds become an empty text instead of being skipped, so the list keeps the array's
      // length.
      out.push_back("");
    }
  }
  return out;
}

ScoreAdjust::AdjustRule ReadRule(const cJSON* object) {
  ScoreAdjust::AdjustRule rule;
  rule.set_type_list = Texts(object, "set_type_list");
  for (const cJSON* d : Elements(object, "detail")) rule.detail.push_back({Text(d, "category"), Text(d, "rule_id")});
  rule.default_rule_id = Text(object, "default_rule_id");
  return rule;
}

bool Contains(const std::vector<CString>& list, const CString& text) {
  for (const CString& t : list)
    if (t == text) return true;
  return false;
}

// Engine texts longer than this are not matched against keywords: the regular expression
// engine recurses once per character, and a version text comes from a result file.
constexpr size_t kMaxKeywordSubject = 1024;

// Under the lock: the first applying colour rule.
const ColorEntry* FindColorLocked(const std::vector<ColorEntry>& colors, const CString& engine) {
  // The pointer returned leads into the list, so the caller must copy what it needs before it
  // releases the lock.
  const std::string subject = engine.GetString();
  const bool matchKeywords = subject.size() <= kMaxKeywordSubject;
  for (const ColorEntry& entry : colors) {
    // Entries are tried in loaded order, so a keyword match in an earlier entry wins over an exact
    // version in a later one. The exact comparison has no length limit.
    if (Contains(entry.rule.engine_version, engine)) return &entry;
    if (!matchKeywords) continue;
    for (const auto& pattern : entry.patterns) {
      if (pattern && std::regex_match(subject, *pattern)) return &entry;
    }
  }
  return nullptr;
}

}  // namespace

// Prints and reads back: 3.14159 becomes 3.14 and 3.996 becomes 4.
double ScoreAdjustRound2(double score) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.2lf", score);
  return std::atof(text);
}

// The store's lists and rule texts under one lock: loaded on the start-up thread while pool
// jobs may read them.
struct ScoreAdjust::State {
  mutable vek::Mutex lock;
  std::function<CString()> parentResource GUARDED_BY(lock);
  CString scoreRules GUARDED_BY(lock);
  CString colorRules GUARDED_BY(lock);
  std::vector<ScoreAdjust::ScoreCalcItem> calcItems GUARDED_BY(lock);
  std::vector<ScoreAdjust::AdjustRule> defaults GUARDED_BY(lock);
  std::vector<ScoreAdjust::ResRange> ranges GUARDED_BY(lock);
  std::vector<ColorEntry> colors GUARDED_BY(lock);
};

ScoreAdjust::ScoreAdjust() : state_(std::make_unique<State>()) {}

// Defaulted here and not in the header, because unique_ptr needs the complete State to delete it.
ScoreAdjust::~ScoreAdjust() = default;

void ScoreAdjust::SetParentResourceSource(std::function<CString()> source) {
  vek::MutexLock lock(state_->lock);
  state_->parentResource = std::move(source);
}

void ScoreAdjust::LoadScoreAdjust(CString json) {
  vek::MutexLock lock(state_->lock);
  // Only a held range stops a further load. After a text without ranges the next one is still
  // appended, and CalcScore then takes the first item with a given id.
  if (!state_->ranges.empty()) return;
  cJSON* root = cJSON_Parse(json.GetString());
  if (root == nullptr) return;
  for (const cJSON* e : Elements(root, "score_calc_list")) {
    ScoreCalcItem item;
    item.id = Text(e, "id");
    item.max_score = Number(e, "max_score");
    for (const cJSON* s : Elements(e, "calc_rule"))
      item.calc_rule.push_back({Number(s, "min"), Number(s, "max"), Number(s, "factor"), Number(s, "offset")});
    state_->calcItems.push_back(std::move(item));
  }
  for (const cJSON* e : Elements(root, "global_default_rule")) state_->defaults.push_back(ReadRule(e));
  for (const cJSON* e : Elements(root, "range_list")) {
    ResRange range;
    range.parent_res_id = Text(e, "parent_res_id");
    range.res_name = Text(e, "res_name");
    for (const cJSON* r : Elements(e, "range")) range.range.push_back(ReadRule(r));
    state_->ranges.push_back(std::move(range));
  }
  // The lists hold copies of the texts and numbers, so the tree can go.
  cJSON_Delete(root);
}

void ScoreAdjust::LoadWordColorRules(CString json) {
  vek::MutexLock lock(state_->lock);
  if (!state_->colors.empty()) return;
  cJSON* root = cJSON_Parse(json.GetString());
  if (root == nullptr) return;
  // A root that parses but is not an array adds no rule, and the tree is still freed below.
  if (cJSON_IsArray(root)) {
    for (const cJSON* e = root->child; e != nullptr; e = e->next) {
      ColorEntry entry;
      entry.rule.engine_version = Texts(e, "engine_version");
      entry.rule.engine_version_keyword = Texts(e, "engine_version_keyword");
      // Without a "rule" member all three thresholds stay 0, and WordColorScore then puts any
      // score from 0 up in the good class.
      const cJSON* rule = cJSON_IsObject(e) ? cJSON_GetObjectItem(e, "rule") : nullptr;
      entry.rule.good = Number(rule, "good");
      entry.rule.middle = Number(rule, "middle");
      entry.rule.bad = Number(rule, "bad");
      for (const CString& keyword : entry.rule.engine_version_keyword) {
        std::shared_ptr<std::regex> pattern;
        if (!keyword.IsEmpty()) {
          try {
            // regex_match must cover the whole engine text, so the trailing ".*" is what makes the
            // keyword a prefix: "abc" matches "abc" and "abc-2" but not "x-abc". The keyword is
            // not escaped, so a dot in it stands for any character.
            pattern = std::make_shared<std::regex>(Format("^%s.*", keyword.GetString()), std::regex::ECMAScript);
          } catch (const std::regex_error&) {
            LogNow(LOG_INFO, Format("AdjustWordColor, invalid keyword:%s, ignored", keyword.GetString()));
          }
        }
        // Pushed for a null pattern as well, which keeps the positions in step with the keywords.
        entry.patterns.push_back(std::move(pattern));
      }
      state_->colors.push_back(std::move(entry));
    }
  }
  cJSON_Delete(root);
}

// Gives the score back unchanged when a parameter is empty, no rule applies, or CalcScore finds no
// item or segment for the rule.
double ScoreAdjust::AdjustScore(CString res_id, CString set_type, CString category, double score) {
  if (res_id.IsEmpty()) {
    std::function<CString()> source;
    {
      vek::MutexLock lock(state_->lock);
      // The source is copied under the lock and called after its release, so the callback does not
      // run with the store locked.
      source = state_->parentResource;
    }
    if (source) res_id = source();
  }
  if (res_id.IsEmpty() || set_type.IsEmpty() || category.IsEmpty()) {
    LogNow(LOG_ERROR, "AdjustScore invalid param");
    return score;
  }
  CString ruleId;
  bool hit = false;
  {
    vek::MutexLock lock(state_->lock);
    for (const ResRange& range : state_->ranges) {
      if (range.parent_res_id != res_id) continue;
      // Set by the resource id alone: a listed resource never falls back to the global defaults,
      // even when none of its rules fits the set type.
      hit = true;
      // The break leaves only this inner loop. If several ranges carry the same resource id, a
      // match in a later one replaces the rule id found before.
      for (const AdjustRule& rule : range.range)
        if (MatchRule(rule, set_type, category, ruleId)) break;
    }
    if (!hit) {
      for (const AdjustRule& rule : state_->defaults)
        if (MatchRule(rule, set_type, category, ruleId)) break;
    }
  }
  // Empty when nothing matched, or when the matching rule names no id for the category and has no
  // default.
  if (ruleId.IsEmpty()) {
    PostLine(Format("AdjustScore No change, res_id:%s, set_type:%s, category:%s, score:%.6lf", res_id.GetString(),
                    set_type.GetString(), category.GetString(), score));
    return score;
  }
  // CalcScore takes the lock itself, so it is called after the block above has released it.
  const double result = CalcScore(score, ruleId);
  PostLine(Format("AdjustScore debug, hit_res[%d], res_id:%s, set_type:%s, category:%s", hit ? 1 : 0,
                  res_id.GetString(), set_type.GetString(), category.GetString()));
  return result;
}

// The set type decides the match and the category only picks the id. True can therefore come with
// an empty rule_id, and it still ends the caller's search. rule_id is left alone when the result
// is false.
bool ScoreAdjust::MatchRule(const AdjustRule& rule, CString set_type, CString category, CString& rule_id) {
  if (!Contains(rule.set_type_list, set_type)) return false;
  for (const RuleDetail& d : rule.detail) {
    if (d.category == category) {
      rule_id = d.rule_id;
      return true;
    }
  }
  rule_id = rule.default_rule_id;
  return true;
}

double ScoreAdjust::CalcScore(double score, CString rule_id) {
  ScoreCalcItem item;
  ScoreCalcSegment segment;
  {
    vek::MutexLock lock(state_->lock);
    const ScoreCalcItem* found = nullptr;
    for (const ScoreCalcItem& i : state_->calcItems) {
      if (i.id == rule_id) {
        found = &i;
        break;
      }
    }
    // An unknown rule id, like a score outside the segments below, returns the score without the
    // limits applied.
    if (found == nullptr) return score;
    const ScoreCalcSegment* seg = nullptr;
    for (const ScoreCalcSegment& s : found->calc_rule) {
      // Both ends are inclusive with a small tolerance, so rounding noise at a border does not
      // miss a segment. With segments 0 to 3 and 3 to 5, a score of 3 takes the first.
      if (s.min <= score + 0.0000001 && s.max >= score - 0.0000001) {
        seg = &s;
        break;
      }
    }
    if (seg == nullptr) return score;
    // Copied so that nothing below points into the list once the lock is released.
    item.max_score = found->max_score;
    segment = *seg;
  }
  // With factor 1.2 and offset 0.5 a score of 3 becomes 4.1, and a max_score of 4 cuts it to 4. An
  // item without max_score holds 0 and so gives 0.
  double result = score * segment.factor + segment.offset;
  if (result > item.max_score) result = item.max_score;
  if (result < 0) result = 0;
  PostLine(Format("AdjustScore, %.6lf->%.6lf, ruleid[%s], factor=%.2lf, offset=%.2lf, maxscore=%.2lf", score, result,
                  rule_id.GetString(), segment.factor, segment.offset, item.max_score));
  return result;
}

// The three outputs are written only when a rule is found.
bool ScoreAdjust::FindWordColorRule(CString engine, double& good, double& middle, double& bad) {
  vek::MutexLock lock(state_->lock);
  const ColorEntry* entry = FindColorLocked(state_->colors, engine);
  if (entry == nullptr) return false;
  good = entry->rule.good;
  middle = entry->rule.middle;
  bad = entry->rule.bad;
  return true;
}

double ScoreAdjust::WordColorScore(double good, double middle, double /*bad*/, double score) {
  // Scores of 0 to 5 are compared on a scale of 0 to 100. With good 80 and middle 60, 3.996 rounds
  // to 4.00, gives 80 and returns 4.05; 3.1 gives 62 and returns 3.05; 2 gives 40 and returns
  // 0.05. The small addition keeps a product that lands just under a threshold in the higher
  // class.
  const double p = ScoreAdjustRound2(score) * 20 + 0.0000001;
  if (p + 0.000001 >= good) return 81.0 / 20;
  if (p >= middle) return 61.0 / 20;
  return 1.0 / 20;
}

double ScoreAdjust::AdjustWordScore(CString engine, double score) {
  double good = 0, middle = 0, bad = 0;
  // Without a rule the caller gets the raw score, not a class value.
  if (!FindWordColorRule(engine, good, middle, bad)) return score;
  return WordColorScore(good, middle, bad, score);
}

// With good 80 and middle 60, "cat" 0x01 "4.20" 0x02 "dog" 0x01 "1.00" becomes "cat" 0x01 "4.05"
// 0x02 "dog" 0x01 "0.05". Without a rule the list is returned as it came.
CString ScoreAdjust::AdjustWordColor(CString engine, CString words) {
  double good = 0, middle = 0, bad = 0;
  if (!FindWordColorRule(engine, good, middle, bad)) {
    PostLine(Format("AdjustWordColor, engine:%s, no rule", engine.GetString()));
    return words;
  }
  PostLine(Format("AdjustWordColor, engine:%s, good:%.2lf, middle:%.2lf, bad:%.2lf", engine.GetString(), good, middle,
                  bad));
  // Pieces at every 0x02: an empty piece between two separators stays, an empty remainder
  // after the last one does not.
  const std::string text = words.GetString();
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\x02', start);
    if (end == std::string::npos) {
      pieces.push_back(text.substr(start));
      break;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::string result;
  size_t count = 0;
  for (const std::string& piece : pieces) {
    size_t sep = piece.find('\x01');
    // A piece must hold exactly one 0x01; others, empty pieces included, are left out of the
    // result.
    if (sep == std::string::npos || piece.find('\x01', sep + 1) != std::string::npos) continue;
    const double v = WordColorScore(good, middle, bad, std::atof(piece.c_str() + sep + 1));
    ++count;
    result += Format("%s%c%.2lf%s", piece.substr(0, sep).c_str(), 0x01, v, count < pieces.size() ? "\x02" : "");
  }
  return result.c_str();
}

void ScoreAdjust::AdjustDimensionScore(bool switchedOn, double e, double a, double /*third*/, double& f, double& c) {
  if (!switchedOn) {
    LogNow(LOG_INFO, "VekGlobal::g_adjust_mutil_dimension is false, skip");
    return;
  }
  // Must come before the divisions by e; fluency and accuracy then keep their values.
  if (e < 0.000001) {
    LogNow(LOG_INFO, "AdjustDimensionScore->engine score is 0, skip");
    return;
  }
  // Both follow the total in proportion: a total raised from 4 to 5 turns 3 into 3.75, while 4.5
  // would give 5.625 and is capped at 5.
  f = f * a / e;
  c = c * a / e;
  if (f > 5.0) f = 5.0;
  if (c > 5.0) c = 5.0;
  // The values are already rescaled here; comparing the totals in hundredths only chooses the log
  // line.
  if (static_cast<long long>(ScoreAdjustRound2(a) * 100) != static_cast<long long>(ScoreAdjustRound2(e) * 100)) {
    LogNow(LOG_INFO, Format("AdjustDimensionScore->engine score:%.2lf, adjust score:%.2lf, final fluency:%.2lf, "
                            "final accuracy:%.2lf",
                            e, a, f, c));
  } else {
    LogNow(LOG_INFO, "AdjustDimensionScore->no change for score, skip");
  }
}

// The inner block releases the lock before LoadScoreAdjust takes it again. The kept text is
// replaced on each call, while the lists stay as they are once a range is held, so ScoreRules()
// can be newer than the rules in use.
void ScoreAdjust::SetScoreRules(const CString& rules) {
  {
    vek::MutexLock lock(state_->lock);
    state_->scoreRules = rules;
  }
  LoadScoreAdjust(rules);
}

// As with the score rules, the new text is kept even when a held colour rule makes the load do
// nothing.
void ScoreAdjust::SetColorRules(const CString& rules) {
  {
    vek::MutexLock lock(state_->lock);
    state_->colorRules = rules;
  }
  LoadWordColorRules(rules);
}

CString ScoreAdjust::ScoreRules() const {
  vek::MutexLock lock(state_->lock);
  return state_->scoreRules;
}

CString ScoreAdjust::ColorRules() const {
  vek::MutexLock lock(state_->lock);
  return state_->colorRules;
}

double ScoreAdjust::GetColorValue(const CString& engine, double score) {
  return AdjustWordScore(engine, score);
}

std::vector<ScoreAdjust::ScoreCalcItem> ScoreAdjust::CalcItems() const {
  vek::MutexLock lock(state_->lock);
  return state_->calcItems;
}

std::vector<ScoreAdjust::AdjustRule> ScoreAdjust::DefaultRules() const {
  vek::MutexLock lock(state_->lock);
  return state_->defaults;
}

std::vector<ScoreAdjust::ResRange> ScoreAdjust::Ranges() const {
  vek::MutexLock lock(state_->lock);
  return state_->ranges;
}

// Copies the rules without their compiled patterns; the caller can read the result without the
// lock.
std::vector<ScoreAdjust::WordColorRule> ScoreAdjust::ColorRulesList() const {
  vek::MutexLock lock(state_->lock);
  std::vector<WordColorRule> out;
  for (const ColorEntry& e : state_->colors) out.push_back(e.rule);
  return out;
}
