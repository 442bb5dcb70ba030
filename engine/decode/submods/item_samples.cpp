/*
 * Finds the current item's recording in the data tree and turns its 16-bit samples into floats.
 */
#include "engine/decode/submods/item_samples.h"

#include <algorithm>
#include <cstdint>

#include "engine/control/named/heap_forms.h"
#include "engine/data/audio_buffer.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/heap/element_heap.h"
#include "engine/decode/submods/fa_decoder_base.h"
#include "platform/base/mutex.h"

namespace decinvoke {

audio_buffer* item_audio(eva_data_mgr_i* dm) {
  DOMElement* item = dm ? dm->current_item() : nullptr;
  if (!item) return nullptr;
  for (const char* name : {"NODE_ORI_WAV", "NODE_WORKED_WAV"}) {
    DOMElement* node = dm->find_by_path(name, item);
    audio_buffer* buffer = nullptr;
    // A node without a usable buffer does not end the search; the next name is tried.
    if (node && get_slot_data(dm, node, &buffer) == 0 && buffer) return buffer;
  }
  return nullptr;
}

bool item_samples(eva_data_mgr_i* dm, std::vector<float>* out) {
  audio_buffer* buffer = item_audio(dm);
  if (!buffer) return false;
  // Held over both the size query and the copy, so a writer taking this lock cannot change the
  // recording in between.
  vek::RecursiveMutexLock hold(buffer->mutex());
  // Sizes are in bytes, two per sample.
  std::uint32_t size = buffer->data_size() + 16;
  std::vector<std::int16_t> samples(size / 2 + 1);
  if (!buffer->copy_out(samples.data(), &size, false, false)) return false;
  samples.resize(size / 2);
  out->resize(samples.size());
  // -32768 becomes -1.0 and 32767 about 0.99997.
  std::transform(samples.begin(), samples.end(), out->begin(), [](std::int16_t v) { return v / 32768.0f; });
  return true;
}

}  // namespace decinvoke
