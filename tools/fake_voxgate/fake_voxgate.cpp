// A scripted stand-in of the voice-activity library libvoxgate_iv.so for the speech module's
// binding tests: the same ten exports and records (engine/quality/voxgate_api.h), deciding every
// 320 bytes written (one 10 ms frame) as the script says. The product never links or ships it.
//
// The script is the configuration text (of the engine, then of the instance: key=value entries
// separated by commas, blanks ignored; other keys are ignored):
//   states=<runs>     the frame labels from frame 0: digits ("0011") or runs "<count>*<label>"
//                     joined by "+" ("80*0+300*1"); frames past the script are 0 (silence)
//   end_at=<n>        once n frames are decided, later writes answer 13 and take nothing
//   fail=<k>:<code>   block k (from 0) answers code, its audio still taken and decided
//   read_chunk=<b>    a read copies at most b bytes and sets the status 3 while more is queued
//   lag=<n>           a frame is decided once n more whole frames have arrived (all at the end)
// A write fills the write record with (the block's status, the block's number, frames decided).
// A block of status 0 starts a new stream; status 2 ends it (a partial frame is dropped).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/quality/voxgate_api.h"

namespace {

constexpr std::uint32_t k_tag = SCVOX_TAG;
constexpr std::uint32_t k_frame = 320;

struct script {
  std::vector<std::int16_t> labels;
  int end_at = -1;
  int fail_block = -1;
  int fail_code = 0;
  std::uint32_t read_chunk = 0;
  int lag = 0;
};

void apply_text(script* s, const char* text) {
  if (!text) return;
  std::string t;
  for (const char* p = text; *p; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') t += *p;
  std::size_t at = 0;
  while (at <= t.size()) {
    std::size_t end = t.find(',', at);
    if (end == std::string::npos) end = t.size();
    const std::string entry = t.substr(at, end - at);
    at = end + 1;
    const std::size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = entry.substr(0, eq), value = entry.substr(eq + 1);
    if (key == "states") {
      s->labels.clear();
      std::size_t q = 0;
      while (q < value.size()) {
        std::size_t plus = value.find('+', q);
        if (plus == std::string::npos) plus = value.size();
        const std::string run = value.substr(q, plus - q);
        q = plus + 1;
        const std::size_t star = run.find('*');
        if (star == std::string::npos) {
          for (char c : run) s->labels.push_back(c == '1' ? 1 : 0);
        } else {
          const long n = std::strtol(run.substr(0, star).c_str(), nullptr, 10);
          const std::int16_t v = run.substr(star + 1) == "1" ? 1 : 0;
          s->labels.insert(s->labels.end(), static_cast<std::size_t>(std::max(0L, n)), v);
        }
      }
    } else if (key == "end_at") {
      s->end_at = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
    } else if (key == "fail") {
      const std::size_t colon = value.find(':');
      s->fail_block = static_cast<int>(std::strtol(value.substr(0, colon).c_str(), nullptr, 10));
      s->fail_code = colon == std::string::npos ? 4 : static_cast<int>(std::strtol(value.substr(colon + 1).c_str(), nullptr, 10));
    } else if (key == "lag") {
      s->lag = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
    } else if (key == "read_chunk") {
      s->read_chunk = static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    }
    if (end == t.size()) break;
  }
}

struct engine_rec {
  std::uint32_t tag = k_tag;
  std::string text;
};

struct instance_rec {
  std::uint32_t tag = k_tag;
  script s;
  int state = 0;  // 0 idle, 1 running, 2 stopped
  int blocks = 0;
  int decided = 0;
  bool stream_ended = false;
  std::vector<std::uint8_t> partial;
  std::vector<std::uint8_t> speech, nonspeech;

  void restart() {
    blocks = decided = 0;
    stream_ended = false;
    partial.clear();
    speech.clear();
    nonspeech.clear();
  }
  std::int16_t label(int frame) const {
    return frame < static_cast<int>(s.labels.size()) ? s.labels[static_cast<std::size_t>(frame)] : 0;
  }
};

engine_rec* engine_of(scVoxEngine e) {
  auto* r = reinterpret_cast<engine_rec*>(e);
  return r && r->tag == k_tag ? r : nullptr;
}
instance_rec* instance_of(scVoxInstance i) {
  auto* r = reinterpret_cast<instance_rec*>(i);
  return r && r->tag == k_tag ? r : nullptr;
}

}  // namespace

extern "C" {

int32_t scVoxInitialize(scVoxEngine* engine, void* pool, const scVoxResource*, const char* text) {
  if (!engine || !pool) return SCVOX_E_ARG;
  auto* e = new (std::nothrow) engine_rec;
  if (!e) return SCVOX_E_NOMEM;
  if (text) e->text = text;
  *engine = reinterpret_cast<scVoxEngine>(e);
  return SCVOX_OK;
}

int32_t scVoxUnInitialize(scVoxEngine engine) {
  engine_rec* e = engine_of(engine);
  if (!e) return SCVOX_E_ARG;
  e->tag = 0;
  delete e;
  return SCVOX_OK;
}

int32_t scVoxCreateInstance(scVoxEngine engine, scVoxInstance* instance, const char* text) {
  engine_rec* e = engine_of(engine);
  if (!instance || !e) return SCVOX_E_ARG;
  auto* i = new (std::nothrow) instance_rec;
  if (!i) return SCVOX_E_NOMEM;
  apply_text(&i->s, e->text.c_str());
  apply_text(&i->s, text);
  *instance = reinterpret_cast<scVoxInstance>(i);
  return SCVOX_OK;
}

int32_t scVoxDestroyInstance(scVoxEngine engine, scVoxInstance instance) {
  instance_rec* i = instance_of(instance);
  if (!engine || !i) return SCVOX_E_ARG;
  i->tag = 0;
  delete i;
  return SCVOX_OK;
}

int32_t scVoxSetParam(scVoxInstance instance, const char* key, const char* value) {
  instance_rec* i = instance_of(instance);
  if (!i || !key || !value) return SCVOX_E_ARG;
  apply_text(&i->s, (std::string(key) + "=" + value).c_str());
  return SCVOX_OK;
}

int32_t scVoxStart(scVoxInstance instance) {
  instance_rec* i = instance_of(instance);
  if (!i) return SCVOX_E_ARG;
  if (i->state == 1) return SCVOX_E_STATE;
  i->restart();
  i->state = 1;
  return SCVOX_OK;
}

int32_t scVoxWriteData(scVoxInstance instance, const scVoxAudioChunk* block, scVoxWriteResult* result) {
  instance_rec* i = instance_of(instance);
  if (!block || !result || !i) return SCVOX_E_ARG;
  if (i->state != 1) return SCVOX_E_STATE;
  if (block->status == 0) i->restart();
  if (i->s.end_at >= 0 && i->decided >= i->s.end_at) return SCVOX_E_ENDED;
  const int number = i->blocks++;
  const auto* bytes = static_cast<const std::uint8_t*>(block->data);
  if (bytes) i->partial.insert(i->partial.end(), bytes, bytes + block->bytes);
  std::size_t used = 0;
  const std::size_t keep = block->status == 2 ? 0 : static_cast<std::size_t>(std::max(0, i->s.lag)) * k_frame;
  while (i->partial.size() - used >= k_frame + keep && (i->s.end_at < 0 || i->decided < i->s.end_at)) {
    std::vector<std::uint8_t>& store = i->label(i->decided) == 1 ? i->speech : i->nonspeech;
    store.insert(store.end(), i->partial.begin() + static_cast<std::ptrdiff_t>(used),
                 i->partial.begin() + static_cast<std::ptrdiff_t>(used + k_frame));
    used += k_frame;
    ++i->decided;
  }
  i->partial.erase(i->partial.begin(), i->partial.begin() + static_cast<std::ptrdiff_t>(used));
  if (block->status == 2) {
    i->partial.clear();
    i->stream_ended = true;
  }
  result->result = block->status;
  result->start = number;
  result->end = i->decided;
  return number == i->s.fail_block ? i->s.fail_code : SCVOX_OK;
}

int32_t scVoxReadData(scVoxInstance instance, scVoxReadBuffer* buffer, uint32_t limit, int32_t kind) {
  instance_rec* i = instance_of(instance);
  if (!buffer || !buffer->data || limit == 0 || (kind != 0 && kind != 1) || !i) return SCVOX_E_ARG;
  if (i->state != 1 || i->blocks == 0) return SCVOX_E_STATE;
  std::vector<std::uint8_t>& store = kind == 1 ? i->speech : i->nonspeech;
  std::uint32_t n = std::min<std::uint32_t>(limit, static_cast<std::uint32_t>(store.size()));
  if (i->s.read_chunk > 0) n = std::min(n, i->s.read_chunk);
  if (n > 0) std::memcpy(buffer->data, store.data(), n);
  store.erase(store.begin(), store.begin() + n);
  buffer->copied = n;
  if (store.empty()) buffer->status = 2;
  else if (i->s.read_chunk > 0) buffer->status = 3;
  return SCVOX_OK;
}

int32_t scVoxGetFrameState(scVoxInstance instance, int32_t frame, int16_t* label) {
  instance_rec* i = instance_of(instance);
  if (!label || !i) return SCVOX_E_ARG;
  if (i->state != 1 || i->blocks == 0) return SCVOX_E_STATE;
  if (frame == i->decided && i->stream_ended) return SCVOX_END;
  if (frame < 0 || frame >= i->decided) return SCVOX_E_ARG;
  *label = i->label(frame);
  return SCVOX_OK;
}

int32_t scVoxStop(scVoxInstance instance) {
  instance_rec* i = instance_of(instance);
  if (!i) return SCVOX_E_ARG;
  if (i->state == 0) return SCVOX_E_STATE;
  i->restart();
  i->state = 2;
  return SCVOX_OK;
}

}  // extern "C"
