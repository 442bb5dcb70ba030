#include "engine/data/com_data_fmt/runtime.h"

#include "engine/data/com_data_fmt/inner_data.pb.h"

namespace data_format {

void verify_runtime() { GOOGLE_PROTOBUF_VERIFY_VERSION; }

}  // namespace data_format
