/*
 * Runs the life of engines and instances and moves audio from the caller to the check modules. An
 * engine owns the pool, the default parameters and the loaded models, while its instances borrow
 * the pool and models and keep their own copy of the parameters. The first start builds the signal
 * state and the module chain, and later starts reuse them. Written audio is cut into small pieces
 * that pass through the intake and then the chain, unless an external detector supplies the
 * segments that drive the chain. The first failure is latched and blocks further work until a
 * start or a successful stop clears it.
 */
#include "engine/quality/tonal_instance.h"

#include <cstring>
#include <new>

#include "engine/quality/fixed/tonal_frontend.h"
#include "engine/quality/tonal_hmm.h"
#include "engine/quality/tonal_network.h"
#include "engine/quality/tonal_pool.h"
#include "engine/quality/tonal_svm.h"
#include "engine/quality/vad/tonal_vad_engine.h"

namespace tonal {
namespace {

constexpr uint32_t inst_all_bits = 0xFFFFFFFFu;
// In bytes, so 128 samples of 16 bits; a record of 1024 bytes goes through as four pieces.
constexpr uint32_t inst_piece = 256;

bool engine_ok(TonalEngine e) { return e && e->tag == TONAL_ENGINE_TAG; }
bool instance_ok(TonalInstance i) { return i && i->tag == TONAL_INSTANCE_TAG; }

// Keeps the first failure but returns the current one, so a later error never hides the cause.
// Success passes through without clearing anything.
int32_t latch(TonalInstance i, int32_t rc) {
  if (rc != TONAL_OK && i->latched == TONAL_OK) i->latched = rc;
  return rc;
}

// Clears the data of a built instance; the chain's reset status.
int32_t inst_reset(TonalInstance i) {
  i->latched = TONAL_OK;
  signal_reset(&i->signal, i->owner);
  i->prm.time_len = 0;
  result_reset(&i->results);
  // The chain goes last, so modules reset against signal and result data that are already cleared.
  return i->chain.reset();
}

// Builds signal state, result block and chain; on failure nothing stays built.
int32_t inst_build(TonalInstance i) {
  i->ctx = static_cast<context*>(pool_calloc(i->owner, sizeof(context)));
  if (!i->ctx) return TONAL_E_NOMEM;
  i->ctx->owner = i->owner;
  // The context points into the instance record itself, so the record must stay at its address
  // while the chain exists.
  i->ctx->parameters = &i->prm;
  i->ctx->signal = &i->signal;
  i->ctx->results = &i->results;
  i->ctx->models = i->models;
  int32_t rc = signal_init(&i->signal, i->owner, i->prm);
  if (rc == TONAL_OK) {
    i->results.owner = i->owner;
    result_reset(&i->results);
    // A failed earlier start may have left values in the chain record; building begins from an
    // empty one.
    i->chain = tonal_chain{};
    rc = i->chain.build(i->ctx, i->resources, i->resource_count);
    if (rc != TONAL_OK) signal_release(&i->signal, i->owner);
  }
  if (rc != TONAL_OK) {
    pool_free(i->owner, i->ctx);
    i->ctx = nullptr;
  }
  return rc;
}

int32_t models_release(model_record* m);

// The voice-activity engine from resource 0, the front-end model, the HMM set of resource 1, the
// SVM of resource 2 and the network of resource 3.
int32_t models_build(model_record* m, pool* p, const params& prm) {
  // Built from the engine's defaults, not from an instance's parameters, because the models are
  // shared by every instance of the engine.
  int32_t rc = vad_engine_create(p, nullptr, m->resources[0], params_vad_text(prm), &m->vad);
  if (rc != TONAL_OK) return rc;
  if (m->vad->model) {
    // The detector's front-end model is borrowed when it has one. Only a model created in the
    // other branch sets owns_front, which tells models_release whether to destroy it separately.
    m->front_model = m->vad->model->front;
  } else {
    rc = frontend_model_create(p, nullptr, params_front_end_text, &m->front_model);
    m->owns_front = rc == TONAL_OK;
  }
  if (rc == TONAL_OK && m->resource_count > 1 && m->resources[1]) rc = hmm_set_load(m->resources[1], &m->hmm_set);
  if (rc == TONAL_OK && m->resource_count > 3 && m->resources[3]) rc = network_load(m->resources[3], &m->network);
  // The switch is read once, at initialization: without it resource 2 is left unread even when it
  // is supplied.
  if (rc == TONAL_OK && m->resource_count >= 3 && m->resources[2] && prm.calc_snr_svm == 1)
    rc = svm_image_load(m->resources[2], &m->svm);
  if (rc != TONAL_OK) models_release(m);
  return rc;
}

// Releases everything even when one step fails, and returns the first failure. It also serves a
// half-built record, where the later models are still null.
int32_t models_release(model_record* m) {
  int32_t rc = TONAL_OK;
  if (m->owns_front && m->front_model) rc = frontend_model_destroy(m->front_model);
  if (m->vad) {
    const int32_t v = vad_engine_destroy(m->vad);
    if (rc == TONAL_OK) rc = v;
  }
  hmm_set_release(m->hmm_set);
  m->hmm_set = nullptr;
  network_release(m->network);
  m->network = nullptr;
  svm_image_release(m->svm);
  m->svm = nullptr;
  m->front_model = nullptr;
  m->vad = nullptr;
  m->owns_front = false;
  return rc;
}

// Spreads a record's status over its pieces so that the start and the end are each seen once. A
// 600-byte record becomes pieces of 256, 256 and 88 bytes: status 0 gives 0, 1, 1 and status 2
// gives 1, 1, 2.
uint32_t piece_status(int32_t status, uint32_t index, uint32_t last) {
  if (status == 0) return index == 0 ? 0 : 1;
  if (status == 2) return index == last ? 2 : 1;
  return 1;
}

// One piece through the intake and, when it left audio and the detector is internal, the chain.
int32_t inst_piece_in(TonalInstance i, const TonalAudioRecord& piece) {
  bool has_audio = false;
  const int32_t rc = signal_intake(&i->signal, i->owner, i->prm, piece, &has_audio);
  if (rc != TONAL_OK) return rc;
  // With an external detector the piece is only stored here; vad_seg_write runs the chain instead.
  if (has_audio && i->prm.use_external_vad == 0) return i->chain.run(piece.status == 2);
  return TONAL_OK;
}

}  // namespace

int32_t initialize(TonalEngine* out, TonalPoolDesc* desc, void** resources, int32_t count, const char* text) {
  if (!out || !desc) return TONAL_E_ARG;
  pool* p = nullptr;
  int32_t rc = pool_create(&p, desc, pool_min_fixed_tonal);
  if (rc != TONAL_OK) return rc;
  auto* e = static_cast<TonalEngineRec*>(pool_calloc(p, sizeof(TonalEngineRec)));
  if (!e) {
    pool_destroy(p);
    return TONAL_E_NOMEM;
  }
  e->owner = p;
  params_defaults(&e->defaults);
  if (text) {
    const size_t n = std::strlen(text);
    // The engine parses its own copy, terminator included, so the caller's text need not outlive
    // this call.
    e->text = static_cast<char*>(pool_alloc(p, n + 1));
    if (!e->text) rc = TONAL_E_NOMEM;
    else {
      std::memcpy(e->text, text, n + 1);
      rc = params_apply_text(&e->defaults, e->text);
    }
  }
  const uint16_t n_res = static_cast<uint16_t>(count);
  // Only the pointer is kept, and instances hand it on to their chains, so the caller's array must
  // stay valid for as long as the engine is used.
  e->resources = resources;
  e->shifted = resources ? resources + 1 : nullptr;
  e->resource_count = n_res;
  e->owns_pool = 1;
  // Resource 0 is mandatory, the others are optional. A failure in the text is reported ahead of a
  // missing resource.
  if (rc == TONAL_OK && (!resources || n_res == 0 || !resources[0])) rc = TONAL_E_ARG;
  if (rc == TONAL_OK) {
    e->models.resources = resources;
    e->models.resource_count = n_res;
    rc = models_build(&e->models, p, e->defaults);
  }
  if (rc != TONAL_OK) {
    pool_destroy(p);  // the engine record, its text and the pool go together
    return rc;
  }
  e->tag = TONAL_ENGINE_TAG;
  *out = e;
  return TONAL_OK;
}

int32_t uninitialize(TonalEngine e) {
  if (!e) return TONAL_E_NO_ENGINE;
  if (e->tag != TONAL_ENGINE_TAG) return TONAL_E_ARG;
  if (e->live_instances > 0) return TONAL_E_STATE;  // their records live in this pool
  e->tag = 0;
  // Both values are read now because the engine record is freed before the pool.
  pool* p = e->owner;
  const bool owns = e->owns_pool != 0;
  const int32_t released = models_release(&e->models);
  pool_free(p, e->text);
  pool_free(p, e);
  if (owns) pool_destroy(p);
  return released;
}

int32_t create_instance(TonalEngine e, TonalInstance* out) {
  if (!e) return TONAL_E_NO_ENGINE;
  if (e->tag != TONAL_ENGINE_TAG || !out) return TONAL_E_ARG;
  auto* i = static_cast<TonalInstanceRec*>(pool_calloc(e->owner, sizeof(TonalInstanceRec)));
  if (!i) return TONAL_E_NOMEM;
  i->owner = e->owner;
  i->models = &e->models;
  i->resources = e->resources;
  i->shifted = e->shifted;
  i->resource_count = e->resource_count;
  std::memcpy(static_cast<void*>(&i->prm), &e->defaults, sizeof(params));
  // A module list from the engine's text points into the engine's slots: take the own copy's.
  const char* base = reinterpret_cast<const char*>(e->defaults.pairs);
  // The same offset is applied to the instance's own slots: a list 40 bytes into the engine's
  // pairs ends up 40 bytes into the copy's. A pointer outside the engine's slots is kept as
  // copied.
  if (i->prm.modules >= base && i->prm.modules < base + sizeof(e->defaults.pairs))
    i->prm.modules = reinterpret_cast<const char*>(i->prm.pairs) + (i->prm.modules - base);
  i->tag = TONAL_INSTANCE_TAG;
  ++e->live_instances;
  *out = i;
  return TONAL_OK;
}

int32_t destroy_instance(TonalEngine e, TonalInstance i) {
  if (!e || !i || !instance_ok(i) || !engine_ok(e) || i->owner != e->owner) return TONAL_E_ARG;
  if (i->built) {
    const int32_t rc = i->chain.destroy();
    // The instance stays valid and counted when a module fails to finish, so uninitialize keeps
    // refusing while its record is in the pool.
    if (rc != TONAL_OK) return rc;
    result_reset(&i->results);
    signal_release(&i->signal, i->owner);
    pool_free(i->owner, i->ctx);
    i->ctx = nullptr;
    i->built = 0;
  }
  i->tag = 0;
  pool_free(e->owner, i);
  --e->live_instances;
  return TONAL_OK;
}

int32_t reset_instance(TonalInstance i) {
  if (!instance_ok(i)) return TONAL_E_ARG;
  // A reset does not clear a latched failure; it only reports it.
  if (i->latched) return i->latched;
  if (!i->built) return latch(i, TONAL_E_NOT_RUN);
  return latch(i, inst_reset(i));
}

int32_t set_param(TonalInstance i, const char* key, const char* value) {
  if (!instance_ok(i)) return TONAL_E_ARG;
  if (i->latched) return i->latched;
  if (!key || !value) return latch(i, TONAL_E_ARG);
  // The declared length may change during a recording, and since each reset sets it to zero it has
  // to be given again for the next one.
  if (i->running && std::strcmp(key, "tonal_time_len") != 0) return latch(i, TONAL_E_STATE);
  // The signal state was initialized with the parameters of the first start, so the rate is fixed
  // once the instance is built.
  if (i->built && !i->running && std::strcmp(key, "tonal_sample_rate") == 0) return latch(i, TONAL_E_STATE);
  return latch(i, params_set(&i->prm, key, value));
}

int32_t start(TonalInstance i) {
  if (!instance_ok(i)) return TONAL_E_ARG;
  // Clears the latch but no recording data; on a built instance that is the work of stop or reset.
  i->latched = TONAL_OK;
  if (!i->built) {
    const int32_t rc = inst_build(i);
    if (rc != TONAL_OK) return latch(i, rc);
  }
  i->built = inst_all_bits;
  i->running = inst_all_bits;
  return TONAL_OK;
}

int32_t audio_write(TonalInstance i, TonalAudioRecord* r) {
  if (!instance_ok(i)) return TONAL_E_ARG;
  if (i->latched) return i->latched;
  if (!i->running) return latch(i, TONAL_E_NOT_RUN);
  if (!r) return latch(i, TONAL_E_ARG);
  // An empty record takes this path too, so its status still reaches the intake.
  if (r->length <= inst_piece) return latch(i, inst_piece_in(i, *r));
  // A long record with a status outside 0-2 would be dropped unseen: refuse it instead.
  if (r->status < 0 || r->status > 2) return latch(i, TONAL_E_ARG);
  const uint32_t pieces = (r->length + inst_piece - 1) / inst_piece;
  for (uint32_t k = 0; k < pieces; ++k) {
    TonalAudioRecord piece = *r;
    piece.data = r->data ? static_cast<char*>(r->data) + size_t(k) * inst_piece : nullptr;
    piece.length = k + 1 < pieces ? inst_piece : r->length - k * inst_piece;
    piece.status = static_cast<int32_t>(piece_status(r->status, k, pieces - 1));
    // A failure drops the remaining pieces, while those already taken in stay until the next
    // reset.
    const int32_t rc = inst_piece_in(i, piece);
    if (rc != TONAL_OK) return latch(i, rc);
  }
  return TONAL_OK;
}

int32_t vad_seg_write(TonalInstance i, TonalSegRecord* s) {
  if (!instance_ok(i)) return TONAL_E_ARG;
  if (i->prm.use_external_vad == 0) return TONAL_E_STATE;
  if (i->latched) return i->latched;
  if (!i->running) return latch(i, TONAL_E_NOT_RUN);
  if (!s) return latch(i, TONAL_E_ARG);
  const int64_t frames = i->signal.window.received / (i->prm.sample_rate == 8000 ? 80 : 160);
  // Segment ends are frame indexes: at 16000 with 1600 received there are 10 frames, so an end of
  // 9 is accepted and 10 is refused.
  if (s->end >= frames) return latch(i, TONAL_E_STATE);
  int32_t rc = segments_add(&i->signal.segments, i->owner, 1, s->start, s->end);
  if (rc != TONAL_OK) return latch(i, rc);
  // Set before the chain runs, so the modules already see the segment list as complete in their
  // last run.
  if (s->status == 2) i->signal.window.segments_complete = 1;
  return latch(i, i->chain.run(s->status == 2));
}

int32_t audio_read(TonalInstance i, TonalAudioRecord* r, uint32_t size, int32_t kind) {
  if (!instance_ok(i) || !r || size == 0) return TONAL_E_ARG;
  if (i->latched) return i->latched;
  // Before a start this succeeds without touching the record, so its length and status keep the
  // caller's values.
  if (!i->running) return TONAL_OK;
  if (!r->data) return latch(i, TONAL_E_ARG);
  if (uint64_t(size) < 2 * uint64_t(i->signal.window.write_limit)) return latch(i, TONAL_E_SMALL);
  audio_list& l = kind == 1 ? i->signal.speech : i->signal.nonspeech;
  std::memset(r->data, 0, size);
  uint32_t copied = 0;
  // Only whole entries are copied, and the read position persists between calls. With room for
  // 1000 bytes and three entries of 400, two are copied and the third waits for the next call. If
  // none is copied, the length is 0 and the status stays as it was.
  while (l.read && l.read->length <= size - copied) {
    std::memcpy(static_cast<char*>(r->data) + copied, l.read->data, l.read->length);
    copied += l.read->length;
    r->status = l.read->status;
    l.read = l.read->next;
  }
  r->length = copied;
  return TONAL_OK;
}

int32_t get_result(TonalInstance i, TonalResult** out) {
  if (!instance_ok(i)) return TONAL_E_ARG;  // the tag before anything is read
  // Tested before the latch, so a stopped instance reports that it is not running rather than an
  // older failure.
  if (!i->running) return latch(i, TONAL_E_NOT_RUN);
  if (i->latched) return i->latched;
  if (!out) return latch(i, TONAL_E_ARG);
  return latch(i, result_collect(&i->results, out));
}

int32_t stop(TonalInstance i) {
  if (!i) return TONAL_E_ARG;
  if (i->tag != TONAL_INSTANCE_TAG) return TONAL_E_TAG;
  if (!i->running) return latch(i, TONAL_E_NOT_RUN);
  // The latch is not consulted, so a failed recording can still be stopped. If the chain's reset
  // fails, the instance stays running with that failure latched; on success it stays built for the
  // next start.
  const int32_t rc = inst_reset(i);
  if (rc != TONAL_OK) return latch(i, rc);
  i->running = 0;
  return TONAL_OK;
}

}  // namespace tonal
