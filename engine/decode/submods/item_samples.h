#pragma once
// The item's recording as samples, for the sub-modules that run the speech network on it.
#include <vector>

class audio_buffer;
class eva_data_mgr_i;

namespace decinvoke {

// The item's recording's buffer (the unprocessed one, else the worked one); null when the item
// has none. Its samples are read under its lock.
audio_buffer* item_audio(eva_data_mgr_i* data);

// The item's recording (the unprocessed one, else the worked one) as samples in [-1, 1]; false
// when the item has none.
bool item_samples(eva_data_mgr_i* data, std::vector<float>* out);

}  // namespace decinvoke
