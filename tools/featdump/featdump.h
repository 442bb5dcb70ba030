#pragma once
// featdump: the worked MFCC frames of the offline MFCC sub-module's first pass for a recording:
// the engine's front end with the settings of the speech unit's section mfcc over 400-sample
// windows every 160 samples (a trailing partial window is not used), then the mean of all frames
// taken off (deltas recomputed). The frames are written as the engine's binary dump: the 12-byte
// head, then 39 big-endian floats per frame.
#include <cstdint>
#include <string>
#include <vector>

struct mfcc_cfg;

namespace featdump {

// The samples of a RIFF WAVE file of 16-bit mono PCM at 16000 Hz: false with a reason for any
// other file (a missing or short chunk, another format).
bool read_wav(const std::string& bytes, std::vector<std::int16_t>* samples, std::string* error);
// The worked frames (39 values each) of the samples under those settings; false with a reason
// when the front end refuses the settings.
bool worked_frames(const mfcc_cfg& settings, const std::vector<std::int16_t>& samples,
                   std::vector<float>* frames, std::string* error);
// The front end's static values before any mean is taken off, frame by frame under those
// settings: 13 MFCC values (c1 .. c12, C0) then the 40 filter-bank channels (lowest first), 53
// a frame. The initial cepstral means are fitted on them (tools/initcmn).
bool raw_statics(const mfcc_cfg& settings, const std::vector<std::int16_t>& samples,
                 std::vector<float>* frames, std::string* error);
// The dump bytes of the frames.
std::string dump_bytes(const std::vector<float>& frames);

}  // namespace featdump
