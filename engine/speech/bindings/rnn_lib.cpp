#include "engine/speech/bindings/rnn_lib.h"

namespace rnn_ns {

rnn_lib::rnn_lib()
    : library_binding("rnn.dll", {"RNNDecodeModuleCreate", "RNNDecodeModuleTransform", "RNNDecodeModuleDestroy",
                                  "RNNDecodeModuleGetHead"}) {}

rnn_lib& rnn_lib::instance() { return rnn_mngr::instance(); }

}  // namespace rnn_ns
