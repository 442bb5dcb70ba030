// The model check: gathering an onset's frames through the front end, scoring them with the
// mixture model, deciding speech or silence.
#include "engine/quality/vad/tonal_vad_check.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/quality/fixed/tonal_frontend.h"
#include "engine/quality/tonal_api.h"
#include "engine/quality/tonal_pool.h"

namespace tonal {
namespace {

int32_t vc_frame_values(const frontend_instance* f) { return f->cfg.dimension + f->cfg.pitch_dimension; }

// Reads the gathered frames, resets the front end and scores them: the decided status.
int32_t vc_decide(vad_check* c) {
  std::memset(c->features, 0, sizeof(int16_t) * static_cast<size_t>(c->feature_values + gmm_dims));
  const int32_t stride = vc_frame_values(c->front);
  const int32_t room = (c->feature_values / stride) * stride * 2;
  int32_t got = 0;
  int32_t rc = frontend_read(c->front, c->features, room, &got);
  if (rc == TONAL_OK) rc = frontend_reset(c->front);
  if (rc != TONAL_OK) return -rc;
  const int32_t frames = got / (stride * 2);
  int32_t passing = 0;
  // Positions 14 to 16 of a frame are the three values that follow its 13 in the buffer.
  for (int32_t i = 0; i < frames; ++i)
    if (gmm_frame_passes(*c->gmm, c->features + static_cast<size_t>(i) * stride, c->threshold)) ++passing;
  c->last_passing = passing;
  c->last_scored = frames;
  c->decided = true;
  const int32_t status = int64_t{passing} * 100 > int64_t{c->gathered} * 25 ? 2 : 0;
  c->state = status;
  c->gathered = 0;
  c->passing = 0;
  return status;
}

}  // namespace

int32_t vad_check_create(const vad_params& prm, frontend_instance* front, const gmm_model* gmm, pool* p, vad_check** out) {
  *out = nullptr;
  auto* c = static_cast<vad_check*>(pool_calloc(p, sizeof(vad_check)));
  if (!c) return TONAL_E_NOMEM;
  c->p = p;
  c->front = front;
  c->gmm = gmm;
  c->window_bytes = prm.window_bytes;
  c->shift_bytes = prm.shift_bytes;
  c->feature_values = int32_t{prm.gmm_window} * 39;
  c->features = static_cast<int16_t*>(pool_calloc(p, sizeof(int16_t) * static_cast<size_t>(c->feature_values + gmm_dims)));
  int32_t rc = c->features ? TONAL_OK : TONAL_E_NOMEM;
  if (rc == TONAL_OK) rc = byte_ring_create(&c->audio, p, c->window_bytes + (vad_check_history - 1) * c->shift_bytes);
  if (rc != TONAL_OK) {
    vad_check_destroy(c);
    return rc;
  }
  *out = c;
  return TONAL_OK;
}

void vad_check_reset(vad_check* c) {
  if (!c) return;
  byte_ring_reset(&c->audio);
  c->frames_in_ring = 0;
  c->gathered = c->passing = c->state = 0;
  c->decided = false;
}

void vad_check_destroy(vad_check* c) {
  if (!c) return;
  byte_ring_free(&c->audio);
  pool_free(c->p, c->features);
  pool_free(c->p, c);
}

int32_t vad_check_step(vad_check* c, int32_t* status, const int16_t* window, int32_t end_flag) {
  // The frame's audio joins the last ten frames' first: a whole window, then its newest shift.
  const auto* w = reinterpret_cast<const uint8_t*>(window);
  if (c->frames_in_ring == 0) {
    byte_ring_write(&c->audio, w, c->window_bytes);
  } else {
    if (c->audio.free_bytes < c->shift_bytes) byte_ring_skip(&c->audio, c->shift_bytes);
    byte_ring_write(&c->audio, w + c->window_bytes - c->shift_bytes, c->shift_bytes);
  }
  c->frames_in_ring = std::min(c->frames_in_ring + 1, vad_check_history);

  // Speech the decider reports as possibly ending (3) straight after its onset (1) has not been
  // confirmed either: it is checked like speech (2), else it would pass unchecked.
  const bool active = (*status == 2 || *status == 3 || *status == 5) && (c->state == 0 || c->state == 1);
  if (!active) {
    c->state = *status;
    return TONAL_OK;
  }
  if (!c->front || !c->gmm) return TONAL_E_ARG;
  int32_t rc = TONAL_OK;
  if (c->gathered == 0) {
    // The onset's first frame (the state may hold the possible speech, 1, reported before it):
    // the ring's frames through a fresh front end, the first as a first block.
    rc = frontend_start(c->front);
    uint8_t held[4096];  // a window and nine shifts: at most 800 + 9 x 320 bytes
    const int32_t n = std::min<int32_t>(c->audio.held, static_cast<int32_t>(sizeof(held)));
    byte_ring_read_advance(&c->audio, held, n, 0);
    int32_t pieces = 0;
    for (int32_t at = 0; rc == TONAL_OK && at < n; ++pieces) {
      const int32_t piece = pieces == 0 ? c->window_bytes : c->shift_bytes;
      const bool last = at + piece >= n;
      rc = frontend_write(c->front, held + at, std::min(piece, n - at), pieces == 0 ? 0 : (last && end_flag == 2 ? 2 : 1));
      at += piece;
    }
    if (rc == TONAL_OK && pieces == 1 && end_flag == 2) rc = frontend_write(c->front, nullptr, 0, 2);
    c->gathered = c->frames_in_ring;
    c->passing = 0;
  } else {
    const bool last = c->gathered + 1 >= vad_check_target || end_flag == 2;
    rc = frontend_write(c->front, w + c->window_bytes - c->shift_bytes, c->shift_bytes, last ? 2 : 1);
    ++c->gathered;
  }
  if (rc != TONAL_OK) return rc;
  if (c->gathered >= vad_check_target || end_flag == 2) {
    const int32_t decided = vc_decide(c);
    if (decided < 0) return -decided;
    *status = decided;
    return TONAL_OK;
  }
  *status = 5;
  c->state = 1;
  return TONAL_OK;
}

int32_t vad_check_gather(frontend_instance* front, const int16_t* samples, int64_t sample_count, int32_t onset,
                         int32_t window_bytes, int32_t shift_bytes, int16_t* out, int32_t max_frames) {
  if (!front || !samples || !out || onset < 0 || window_bytes <= 0 || shift_bytes <= 0) return -TONAL_E_ARG;
  const auto* bytes = reinterpret_cast<const uint8_t*>(samples);
  const int64_t total = sample_count * 2;
  // The pieces the check feeds: the window of the first of the (up to) ten frames up to the
  // onset, the newest shift of each later frame, up to 50 frames or the end of the audio.
  struct piece {
    int64_t at;
    int32_t bytes;
  };
  std::vector<piece> pieces;
  const int32_t first = std::max(0, onset - (vad_check_history - 1));
  for (int32_t j = first; static_cast<int32_t>(pieces.size()) < vad_check_target; ++j) {
    const int64_t end = int64_t{j} * shift_bytes + window_bytes;
    if (end > total) break;
    if (j == first) pieces.push_back({int64_t{j} * shift_bytes, window_bytes});
    else pieces.push_back({end - shift_bytes, shift_bytes});
  }
  if (pieces.empty()) return 0;
  int32_t rc = frontend_start(front);
  for (size_t k = 0; rc == TONAL_OK && k < pieces.size(); ++k)
    rc = frontend_write(front, bytes + pieces[k].at, pieces[k].bytes, k == 0 ? 0 : (k + 1 == pieces.size() ? 2 : 1));
  if (pieces.size() == 1 && rc == TONAL_OK) rc = frontend_write(front, nullptr, 0, 2);
  int32_t got = 0;
  if (rc == TONAL_OK) rc = frontend_read(front, out, max_frames * vc_frame_values(front) * 2, &got);
  if (rc == TONAL_OK) rc = frontend_reset(front);
  if (rc != TONAL_OK) return -rc;
  return got / (vc_frame_values(front) * 2);
}

}  // namespace tonal
