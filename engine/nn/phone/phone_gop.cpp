/*
 * Scores each phone by running the local path twice over, once with the phone itself and once with
 * each rival in its slot, and takes the difference to the best rival. The frame window and the
 * neighbours come from the whole alignment, which must therefore be made first from the same
 * sequence. word_gop then condenses a stretch of these results into a mean and a weakest phone.
 */
#include "engine/nn/phone/phone_gop.h"

#include <cmath>

namespace phone {

std::vector<phone_goodness> phone_gop(const phone_posteriors& post, const std::vector<int>& seq,
                                      const phone_alignment& alignment) {
  const int n = static_cast<int>(seq.size());
  std::vector<phone_goodness> out;
  if (n == 0 || alignment.spans.size() != seq.size()) return out;
  for (const phone_span& s : alignment.spans)
    if (s.first < 0 || s.last < s.first || s.last >= post.frames) return out;
  out.reserve(n);
  std::vector<int> local;
  for (int i = 0; i < n; ++i) {
    if (seq[i] == k_any_phone) {  // a stand-in holds its frames unjudged
      phone_goodness g;
      g.phone = k_any_phone;
      g.span = alignment.spans[i];
      out.push_back(g);
      continue;
    }
    // With first frames 3, 8, 15 and 21, phone 1 is scored over frames 3 to 20.
    const int t0 = i > 0 ? alignment.spans[i - 1].first : 0;
    const int t1 = i + 2 < n ? alignment.spans[i + 2].first - 1 : post.frames - 1;
    local.clear();
    if (i > 0) local.push_back(seq[i - 1]);
    const int at = static_cast<int>(local.size());
    local.push_back(seq[i]);
    if (i + 1 < n) local.push_back(seq[i + 1]);
    // Later windows open on the previous phone's own first frame; the first opens at frame 0,
    // where a blank may come before the phone.
    const int enter = i > 0 ? 1 : 2;
    const double own = local_path_score(post, local, t0, t1, enter);
    double best = -INFINITY;
    int heard = 0;
    for (int x = 1; x < post.phones; ++x) {
      if (x == seq[i]) continue;
      local[at] = x;
      const double s = local_path_score(post, local, t0, t1, enter);
      // A rival with no path scores -infinity and cannot pass; ties keep the lower id.
      if (s > best) {
        best = s;
        heard = x;
      }
    }
    phone_goodness g;
    g.phone = seq[i];
    g.heard = heard;
    // No other phone can take the place (a one-phone head): the phone is as good as it gets.
    g.gop = heard == 0 ? 0.0 : own - best;
    g.span = alignment.spans[i];
    out.push_back(g);
  }
  return out;
}

word_goodness word_gop(const phone_goodness* phones, int count) {
  word_goodness w;
  if (!phones || count <= 0) return w;
  double sum = 0;
  int judged = 0;
  for (int i = 0; i < count; ++i) {
    if (phones[i].phone == k_any_phone) continue;
    ++judged;
    sum += phones[i].gop;
    if (w.weakest < 0 || phones[i].gop < w.min_gop) {
      w.min_gop = phones[i].gop;
      w.weakest = i;
    }
  }
  w.mean_gop = judged > 0 ? sum / judged : 0.0;
  return w;
}

}  // namespace phone
