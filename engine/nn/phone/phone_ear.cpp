/*
 * Turns words given as phone names into judgements by flattening them into one id sequence,
 * aligning it over all frames, scoring each phone and then cutting the results back into words.
 * The overload taking a network pass only computes posteriors and hands them to the other. A false
 * return means bad input; frames that cannot hold the phones return true with aligned false.
 */
#include "engine/nn/phone/phone_ear.h"

namespace phone {

std::unique_ptr<ear> ear::load(const std::string& head_path, std::string* error) {
  std::unique_ptr<head> h = head::load(head_path, error);
  if (!h) return nullptr;
  return std::make_unique<ear>(std::move(h));
}

ear::ear(std::unique_ptr<head> h, double mark_gop) : head_(std::move(h)), mark_gop_(mark_gop) {}

bool ear::judge(const w2v::letter_posteriors& pass, const std::vector<std::vector<std::string>>& words,
                ear_judgement* out, std::string* error) const {
  std::string local;
  if (!error) error = &local;
  phone_posteriors post;
  if (!head_->posteriors(pass, &post, error)) return false;
  return judge(post, words, out, error);
}

bool ear::judge(const phone_posteriors& post, const std::vector<std::vector<std::string>>& words, ear_judgement* out,
                std::string* error) const {
  std::string local;
  if (!error) error = &local;
  if (!out) {
    *error = "phone ear: no place for the judgement";
    return false;
  }
  *out = ear_judgement();
  out->frames = post.frames;
  std::vector<int> seq;
  std::vector<int> word_of;
  for (std::size_t w = 0; w < words.size(); ++w)
    for (const std::string& name : words[w]) {
      const bool unknown = name == k_unknown_phones;
      const int id = unknown ? k_any_phone : head_->id_of(name);
      // id_of gives -1 for a stranger and 0 for the blank, and neither may be a spoken phone.
      if (!unknown && id <= 0) {
        *error = "phone ear: \"" + name + "\" is not one of the head's phones";
        return false;
      }
      seq.push_back(id);
      word_of.push_back(static_cast<int>(w));
    }
  out->words.resize(words.size());
  phone_alignment alignment;
  if (seq.empty() || !align_phones(post, seq, &alignment)) return true;
  const std::vector<phone_goodness> good = phone_gop(post, seq, alignment);
  if (good.size() != seq.size()) return true;
  out->aligned = true;
  out->path_score = alignment.score;
  const std::vector<std::string>& names = head_->phones();
  std::size_t at = 0;
  for (std::size_t w = 0; w < words.size(); ++w) {
    judged_word& jw = out->words[w];
    const std::size_t begin = at;
    // word_of restores the word limits: {K, AE}, {}, {S} gives 0 0 2, so the empty word takes no
    // entries and gets a count of 0.
    for (; at < seq.size() && word_of[at] == static_cast<int>(w); ++at) {
      const phone_goodness& g = good[at];
      judged_phone p;
      p.expected = g.phone == k_any_phone ? k_unknown_phones : names[g.phone];
      p.heard = g.phone == k_any_phone ? std::string() : names[g.heard];
      p.gop = g.gop;
      p.start_seconds = g.span.first * post.frame_seconds;
      // last is inclusive, hence the 1: frames 10 to 12 at 0.02 s run from 0.20 to 0.26.
      p.end_seconds = (g.span.last + 1) * post.frame_seconds;
      p.marked = g.heard > 0 && g.gop <= -mark_gop_;
      jw.marked = jw.marked || p.marked;
      jw.phones.push_back(p);
    }
    jw.goodness = word_gop(good.data() + begin, static_cast<int>(at - begin));
  }
  return true;
}

}  // namespace phone
