#pragma once
// The item's recording as samples, for the sub-modules that run the speech network on it.
#include <vector>

class eva_data_mgr_i;

namespace decinvoke {

// The item's recording (the unprocessed one, else the worked one) as samples in [-1, 1]; false
// when the item has none.
bool item_samples(eva_data_mgr_i* data, std::vector<float>* out);

}  // namespace decinvoke
