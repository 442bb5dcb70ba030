#pragma once
// Small helpers of the MFCC sub-modules: whole feature frames copied out of a buffer and
// appended to one, and the text form of a bounds list.
#include <functional>
#include <string>
#include <vector>

#include "engine/data/feature_buffer.h"
#include "engine/data/vad_endpoint.h"

namespace speechproc {

// Every whole frame the buffer holds (dim x order values each), in order; empty for null.
std::vector<float> all_frames(feature_buffer<float>* buf);
// Appends the values (whole frames of the buffer's width) to the buffer; nothing for null.
void append_frames(feature_buffer<float>* buf, const std::vector<float>& values);
// The mean of the 13 statics of 39-value frames over every segment (both ends included) or, with
// mid, over every frame from the first segment's begin to the last one's end; frames outside the
// data are skipped. The frames counted; the mean stays zero without any.
int segments_mean(const std::vector<float>& frames, const std::vector<vad_ns::vad_endpoint::segment>& segs, bool mid,
                  float* mean);
// Per segment in order, its own mean (segments_mean of it alone, then adjust) off the statics of
// the frames from the end of the previous range up to the middle of the following pause (the
// segment's end for the last); the frames after the last range unchanged.
std::vector<float> segment_normalise(const std::vector<float>& frames,
                                     const std::vector<vad_ns::vad_endpoint::segment>& segs,
                                     const std::function<void(float*)>& adjust);
// Writes one line "[begin,end]\n" per segment: false when the file cannot be written.
bool write_bounds_file(const std::string& path, const vad_ns::vad_endpoint& bounds);

}  // namespace speechproc
