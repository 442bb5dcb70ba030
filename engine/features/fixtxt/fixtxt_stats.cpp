/*
 * Fills the tables of named statistics from the phone, syllable, word and sentence records, and
 * holds the name tests and log addition shared with the scores. A reader asks calc for a key, calc
 * runs value() so that compute has filled the table, and the lookup follows. Each compute clears
 * its table and then writes its full set of keys, even without input, so a known key reads as 0
 * there and not as the largest float.
 */
#include "engine/features/fixtxt/fixtxt_stats.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/features/fixtxt/fixtxt_input.h"

namespace eftr {

bool is_sil_name(const std::string& name) { return name == "sil" || name == "silv"; }
bool is_fil_name(const std::string& name) { return name == "fil" || name == "filv"; }
// "sp" passes as speech here, which is why the phone loop has to test for it separately.
bool is_speech_unit(const std::string& name) { return !is_sil_name(name) && !is_fil_name(name); }

float log_add(float a, float b) {
  const float hi = a > b ? a : b;
  const float lo = a > b ? b : a;
  // Beyond this gap the smaller value is dropped. The -1e10 floor applies only on this path, not
  // to two tiny values close together.
  if (lo - hi < -23.02585f) return hi < -5e9f ? -1e10f : hi;
  // Factoring out the larger value keeps exp at or below 1, so it cannot overflow. Two inputs of 0
  // give log 2, about 0.693.
  return hi + std::log1p(std::exp(lo - hi));
}

float fixtxt_level_base::calc(const char* key) {
  value();
  if (!key) return std::numeric_limits<float>::max();
  // find, unlike [], does not add an unknown key as 0, which later reads would take for a real
  // statistic.
  auto it = table_.find(key);
  return it == table_.end() ? std::numeric_limits<float>::max() : it->second;
}

namespace {

// The order must match the slots of outcome_of, because the index joins each sum to its key
// prefix.
constexpr const char* k_outcomes[5] = {"RIGHT", "DELETE", "INSERT", "REPEAT", "REPLACE"};

// The outcome slot of a code, or -1.
int outcome_of(std::int32_t code) {
  switch (code) {
    case 0: return 0;
    case 16: return 1;
    case 32: return 2;
    case 64: return 3;
    case 128: return 4;
    default: return -1;
  }
}

float as_float(std::uint32_t n) { return static_cast<float>(n); }

}  // namespace

float fixtxt_phone_base::compute() {
  table_.clear();
  struct sums {
    std::uint32_t cnt = 0, time = 0, ym = 0;
    float gppp = 0, fgppp = 0, tn = 0, like = 0, frame_like = 0, frame_avg = 0;
  } out[5];
  std::uint32_t fil = 0, fil_t = 0, filv = 0, filv_t = 0, sil = 0, sil_t = 0, sp = 0, sp_t = 0, voiced = 0;
  double right_mag = 0.0;
  std::uint32_t right_time = 0;
  // Takes in every phone record, including silence, filler, "sp" and unknown codes, so it can
  // exceed the sum of the five outcome counts.
  const std::uint32_t all = input_ ? static_cast<std::uint32_t>(input_->phones.size()) : 0;
  if (input_) {
    for (const phone_rec& p : input_->phones) {
      const std::uint32_t d = p.duration;
      if (p.content == "fil") {
        ++fil, fil_t += d;
        continue;
      }
      if (p.content == "filv") {
        ++filv, filv_t += d;
        continue;
      }
      if (is_sil_name(p.content)) {
        ++sil, sil_t += d;
        continue;
      }
      if (p.content == "sp") {
        ++sp, sp_t += d;
        continue;
      }
      // Two codes are at work: dp_message picks the outcome slot, while the phone's own
      // phone_dp_message only decides on the penalty.
      const int k = outcome_of(p.dp_message);
      if (k < 0) continue;
      const bool penalised = p.phone_dp_message == 16 || p.phone_dp_message == 32 || p.phone_dp_message == 64;
      const float g = p.gwpp, t = p.tgpp, L = p.likelihood, df = static_cast<float>(d);
      // A phone without frames keeps its undivided likelihood, avoiding a division by zero.
      const float avg = d == 0 ? L : L / df;
      sums& s = out[k];
      ++s.cnt;
      s.tn += t;
      if (k == 1) {  // deleted: no voiced time, no frame likelihood
        s.time += d;
        s.gppp += g;
        s.fgppp += g * df;
        s.like += L;
      } else {
        voiced += d;
        // A phone in the right or replaced slot whose own code is deleted, inserted or repeated
        // gets flat penalties and adds no time to the slot. With 12 frames in the right slot it
        // adds 1 to RIGHT_PH_CNT, 12 to VOICED_PH_TIME_LEN, 0 to RIGHT_PH_TIME_LEN, -4 to both
        // GPPP sums and -40 to the likelihood.
        if (penalised && (k == 0 || k == 4)) {
          s.gppp -= 4.0f;
          s.fgppp -= 4.0f;
          if (k == 0) {
            s.like -= 40.0f;
          } else {
            s.like += L;
            s.frame_like += L * df;
          }
        } else {
          s.time += d;
          s.gppp += g;
          s.fgppp += g * df;
          s.like += L;
          s.frame_like += L * df;
        }
        s.frame_avg += avg;
      }
      if (k == 0) {
        // Penalised phones are included here, so right_time can be larger than RIGHT_PH_TIME_LEN.
        right_mag += p.magnitude;
        right_time += d;
      }
      if (p.is_yun) ++s.ym;
    }
  }
  table_["FIL_CNT"] = as_float(fil);
  table_["FIL_TIME_LEN"] = as_float(fil_t);
  table_["FILV_CNT"] = as_float(filv);
  table_["FILV_TIME_LEN"] = as_float(filv_t);
  table_["SIL_CNT"] = as_float(sil);
  table_["SIL_TIME_LEN"] = as_float(sil_t);
  table_["SP_CNT"] = as_float(sp);
  table_["SP_TIME_LEN"] = as_float(sp_t);
  table_["VOICED_PH_TIME_LEN"] = as_float(voiced);
  table_["ALL_PH_CNT"] = as_float(all);
  for (int k = 0; k < 5; ++k) {
    const std::string o = k_outcomes[k];
    const sums& s = out[k];
    table_[o + "_PH_CNT"] = as_float(s.cnt);
    table_[o + "_PH_TIME_LEN"] = as_float(s.time);
    table_[o + "_PH_GPPP_SUM"] = s.gppp;
    table_[o + "_PH_FGPPP_SUM"] = s.fgppp;
    table_[o + "_TN_GPPP_SUM"] = s.tn;
    table_[o + "_PH_LIKE_SUM"] = s.like;
    table_[o + "_FRAME_LIKE_SUM"] = s.frame_like;
    table_[o + "_FRAME_AVG_LIKE_SUM"] = s.frame_avg;
    table_[o + "_YM_PH_CNT"] = as_float(s.ym);
  }
  // No right frames: no magnitude per frame to speak of.
  table_["RIGHT_VOICED_AVG_MAGNITUDE"] =
      right_time == 0 ? 0.0f : static_cast<float>(right_mag / static_cast<double>(right_time));
  return 0.0f;
}

float fixtxt_syll_base::compute() {
  table_.clear();
  std::uint32_t cnt[5] = {};
  if (input_)
    for (const syll_rec& y : input_->sylls) {
      if (!is_speech_unit(y.content)) continue;
      const int k = outcome_of(y.dp_message);
      // A syllable with an unknown code is left out of all five counts.
      if (k >= 0) ++cnt[k];
    }
  for (int k = 0; k < 5; ++k) table_[std::string(k_outcomes[k]) + "_SYLL_CNT"] = as_float(cnt[k]);
  return 0.0f;
}

float fixtxt_word_base::compute() {
  table_.clear();
  std::uint32_t cnt[5] = {}, sil = 0, fil = 0;
  if (input_)
    for (const word_rec& w : input_->words) {
      // Silence and filler words give time only and speech words give counts only, whatever code
      // the former carry.
      if (is_sil_name(w.content)) {
        sil += w.duration;
      } else if (is_fil_name(w.content)) {
        fil += w.duration;
      } else {
        const int k = outcome_of(w.dp_message);
        if (k >= 0) ++cnt[k];
      }
    }
  table_["ALL_SIL_TIME_LEN"] = as_float(sil);
  table_["ALL_FIL_TIME_LEN"] = as_float(fil);
  for (int k = 0; k < 5; ++k) table_[std::string(k_outcomes[k]) + "_WORD_CNT"] = as_float(cnt[k]);
  return 0.0f;
}

float fixtxt_sent_base::compute() {
  table_.clear();
  std::uint32_t all = 0, bound = 0, real = 0, normal = 0, inter_sil = 0, inter_fil = 0, head_sil = 0, tail_sil = 0,
                head_fil = 0, tail_fil = 0, inner_sil = 0, inner_fil = 0, inner_v = 0;
  if (input_) {
    const auto& ys = input_->sylls;
    for (const sent_rec& st : input_->sents) {
      // Silence and filler sentences count here as well as in their INTER_SENT sums.
      all += st.duration;
      if (is_sil_name(st.content)) {
        inter_sil += st.duration;
        continue;
      }
      if (is_fil_name(st.content)) {
        inter_fil += st.duration;
        continue;
      }
      const long first = st.first_syll, count = st.syll_cnt;
      // A sentence without syllables (one without words) has no bound.
      if (count <= 0 || first < 0 || first + count > static_cast<long>(ys.size())) continue;
      // i walks forward while h trims silence and filler off the end, one per step. Adjoining
      // syllables sil 10, right 20, fil 5, right 30, sil 15 give head silence 10, tail silence 15,
      // inner filler 5, normal 50, and real and bound 55.
      long i = first, h = first + count - 1;
      std::int32_t s = 0, e = ys[static_cast<std::size_t>(h)].end_pos;
      bool started = false, ended = false, s_set = false, e_set = false;
      for (long k = 0; k < count && i <= h; ++k, ++i) {
        const syll_rec& a = ys[static_cast<std::size_t>(i)];
        const syll_rec& b = ys[static_cast<std::size_t>(h)];
        // Both flags stay set once raised. A deleted syllable raises neither, so silence after a
        // deleted opening still counts as head silence.
        started = started || (is_speech_unit(a.content) && a.dp_message != 16);
        ended = ended || (is_speech_unit(b.content) && b.dp_message != 16);
        if (started) {
          if (!s_set) s = a.beg_pos, s_set = true;
          if (is_sil_name(a.content)) inner_sil += a.duration;
          if (is_fil_name(a.content)) inner_fil += a.duration;
          // A subset of the two inner sums above, not a third share to add to them.
          if (a.content == "silv" || a.content == "filv") inner_v += a.duration;
          if (is_speech_unit(a.content) && (a.dp_message == 0 || a.dp_message == 128)) normal += a.duration;
          // Unlike normal, this takes in whatever follows the first spoken syllable up to h,
          // pauses and fillers included.
          real += a.duration;
        } else {
          if (is_sil_name(a.content)) head_sil += a.duration;
          if (is_fil_name(a.content)) head_fil += a.duration;
        }
        // Requiring i != h stops h from passing i, so no syllable is counted both at the head and
        // at the tail.
        if (!ended && i != h) {
          if (is_sil_name(b.content)) {
            tail_sil += b.duration;
            --h;
          } else if (is_fil_name(b.content)) {
            tail_fil += b.duration;
            --h;
          }
        } else if (!e_set) {
          e = b.end_pos, e_set = true;
        }
      }
      // A sentence with no speech syllable adds nothing rather than an absolute position.
      if (s_set) bound += e >= s ? static_cast<std::uint32_t>(e - s) : 0u;
    }
  }
  table_["ALL_SENT_TIME_LEN"] = as_float(all);
  table_["BOUND_SENT_TIME_LEN"] = as_float(bound);
  table_["REAL_SENT_TIME_LEN"] = as_float(real);
  table_["NORMAL_SENT_TIME_LEN"] = as_float(normal);
  table_["INTER_SENT_SIL_TIME_LEN"] = as_float(inter_sil);
  table_["INTER_SENT_FIL_TIME_LEN"] = as_float(inter_fil);
  table_["HEAD_SENT_SIL_TIME_LEN"] = as_float(head_sil);
  table_["TAIL_SENT_SIL_TIME_LEN"] = as_float(tail_sil);
  table_["HEAD_SENT_FIL_TIME_LEN"] = as_float(head_fil);
  table_["TAIL_SENT_FIL_TIME_LEN"] = as_float(tail_fil);
  table_["INNER_SENT_SIL_TIME_LEN"] = as_float(inner_sil);
  table_["INNER_SENT_FIL_TIME_LEN"] = as_float(inner_fil);
  table_["INNER_SENT_V_TIME_LEN"] = as_float(inner_v);
  return 0.0f;
}

}  // namespace eftr
