#include "engine/framework/wav.h"

namespace se {

const unsigned char k_default_pcm_header[44] = {
    'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
    16, 0, 0, 0,                  // format chunk size
    1, 0, 1, 0,                   // PCM, 1 channel
    0x80, 0x3E, 0, 0,             // 16000 Hz
    0x00, 0x7D, 0, 0,             // 32000 bytes per second
    2, 0, 16, 0,                  // block align 2, 16 bits
    'd', 'a', 't', 'a', 0, 0, 0, 0};

}  // namespace se
