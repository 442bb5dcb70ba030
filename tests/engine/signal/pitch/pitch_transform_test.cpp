// The pitch transforms: the parameter-buffer layouts, deltas and accelerations, and the segment
// processing (voiced core, octave repair, gaps, outliers, smoothing, usability).
#include "engine/signal/pitch/pitch_transform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using values = std::vector<float>;

// A segment of voiced stretches: each piece is `zeros` unvoiced frames, then `voiced` frames of
// pitch `value`; `tail` unvoiced frames close it. The first frame of a stretch is its voicing
// onset, so its run starts one frame later.
struct piece {
  int zeros;
  int voiced;
  float value;
};
// Frame numbers add up over the pieces: {{1, 20, 150}, {3, 3, 300}} with tail 3 gives 30 frames,
// the first onset at 1 with its run on [2, 21), the second at 24 with its run on [25, 27).
values layout(std::initializer_list<piece> pieces, int tail) {
  values v;
  for (const piece& p : pieces) {
    v.insert(v.end(), static_cast<std::size_t>(p.zeros), 0.0f);
    v.insert(v.end(), static_cast<std::size_t>(p.voiced), p.value);
  }
  v.insert(v.end(), static_cast<std::size_t>(tail), 0.0f);
  return v;
}
// n frames, value v on [b, e), 0 elsewhere.
values constant(int n, int b, int e, float v) {
  // The range is not checked, so b and e must lie within 0 and n.
  values out(static_cast<std::size_t>(n), 0.0f);
  for (int i = b; i < e; ++i) out[static_cast<std::size_t>(i)] = v;
  return out;
}
// Takes the vector by value, so calls can be nested to change several frames while the caller's
// vector stays as it was.
values with(values v, int i, float x) {
  v[static_cast<std::size_t>(i)] = x;
  return v;
}

// begin and end are the range as process_segment left it; after holds the whole input range,
// including frames outside the kept one.
struct outcome {
  bool usable;
  int begin, end;
  pitch::segment_info info;
  values after;
};

// Runs one segment through the shared transform. Frames are numbered from offset, but the buffer
// is indexed from 0, so with offset 100 frame 102 is static_of(2).
outcome process(pitch::CTransform& t, const values& in, int offset) {
  pitch::CPitchBuffer& b = t.pitch_buffer();
  // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
  // void.
  EXPECT_TRUE(b.alloc_frames(in.size()));
  for (std::size_t i = 0; i < in.size(); ++i) b.static_of(i)[0] = in[i];
  outcome o{};
  o.begin = offset;
  o.end = offset + static_cast<int>(in.size());
  // begin and end go in as the full segment and come back narrowed to the kept range.
  o.usable = t.process_segment(o.begin, o.end, &o.info);
  // The values must be copied out before free_frames gives up the block.
  for (std::size_t i = 0; i < in.size(); ++i) o.after.push_back(b.static_of(i)[0]);
  b.free_frames();
  return o;
}

TEST(PitchSegment, Cases) {
  struct row {
    const char* what;
    values in;
    bool usable;
    int b, e;  // the kept range, relative to the segment
    values want;
  };
  const values ramp{100, 110, 120, 130, 140, 150, 160};
  const values flat12 = constant(12, 0, 12, 50);
  // Shares are taken of all run frames, onsets left out. Runs of 30, 5 and 5 give 30 / 40 = 0.75,
  // above 0.7, so the first stands alone. Runs of 10, 10, 10 and 4 reach 20 / 34 = 0.59 after two
  // and 30 / 34 = 0.88 after three, so the fourth is dropped. The core [5, 8) becomes [4, 10), one
  // frame added before it and two behind.
  const row rows[] = {
      {"all unvoiced: not usable, keeps its range", values(10, 0.0f), false, 0, 10, values(10, 0.0f)},
      {"six frames are not searched for runs: the whole segment, gaps filled", {100, 0, 100, 100, 0, 100}, true, 0, 6,
       values(6, 100.0f)},
      {"runs of 19 and 2 frames: the long run alone",
       layout({{1, 20, 150}, {3, 3, 300}}, 3), true, 2, 21, constant(30, 2, 21, 150)},
      {"means 200 then 100: the later run is doubled and the gap bridged",
       {0, 200, 200, 200, 0, 0, 100, 100, 100, 0}, true, 2, 9, constant(10, 2, 9, 200)},
      {"means 100 then 200: the earlier run is doubled", {0, 100, 100, 100, 0, 0, 200, 200, 200, 0}, true, 2, 9,
       constant(10, 2, 9, 200)},
      {"three runs in more than 200 frames: the longest, the earliest among equals",
       layout({{5, 11, 150}, {5, 31, 150}, {5, 31, 150}}, 132), true, 22, 52, constant(220, 22, 52, 150)},
      {"three runs, one above 0.7 of all: taken alone", layout({{1, 31, 150}, {3, 6, 150}, {3, 6, 150}}, 10), true, 2,
       32, constant(60, 2, 32, 150)},
      {"runs joined until they cover more than 0.8: the fourth stays out",
       layout({{1, 11, 150}, {1, 11, 150}, {1, 11, 150}, {1, 5, 150}}, 0), true, 2, 36, constant(42, 2, 36, 150)},
      {"a core of 3 frames is widened to 6, first at its end", {0, 0, 0, 0, 150, 150, 150, 150, 0, 0}, true, 4, 10,
       constant(10, 4, 10, 150)},
      {"85 % unvoiced: not usable", with(with(with(values(20, 0.0f), 3, 150), 10, 150), 16, 150), false, 0, 20,
       values(20, 0.0f)},
      {"a core of 6 frames in 70 (r = 0.086): not usable", layout({{10, 7, 150}}, 53), false, 11, 17,
       values(70, 0.0f)},
      {"2 frames: interpolated, not smoothed", {0, 120}, true, 0, 2, {120, 120}},
      {"2 frames keep their values", {100, 130}, true, 0, 2, {100, 130}},
      {"3 frames: smoothed, the last keeps its value", {90, 120, 150}, true, 0, 3, {120, 120, 150}},
      {"a ramp: the first frame is the mean of three", ramp, true, 0, 7, {110, 110, 120, 130, 140, 150, 160}},
      {"an outlier at the end: the mean of the three before", with(flat12, 11, 85), true, 0, 12, flat12},
      {"an inner outlier: the mean of its neighbours", with(flat12, 10, 85), true, 0, 12, flat12},
      {"an outlier at the start: the mean of the next three", with(flat12, 0, 20), true, 0, 12, flat12},
  };
  // One transform serves all rows, so a value left over from one segment would show up in the
  // next.
  pitch::CTransform t;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const outcome o = process(t, r.in, 100);
    EXPECT_EQ(o.usable, r.usable);
    // A segment that is not usable can still come back narrowed: the 6 frames in 70 give [111,
    // 117).
    EXPECT_EQ(o.begin, 100 + r.b);
    EXPECT_EQ(o.end, 100 + r.e);
    // The offset stays at the start of the segment as passed in, even where the kept range begins
    // later, so it still maps frame numbers to buffer indices.
    EXPECT_EQ(t.segment_offset(), 100);
    ASSERT_EQ(o.after.size(), r.want.size());
    // Frames outside the kept range are wanted as 0, voicing onsets included: with 200 on frames 1
    // to 3, frame 1 ends as 0. The rows that are not usable want 0 everywhere.
    for (std::size_t i = 0; i < r.want.size(); ++i) EXPECT_NEAR(o.after[i], r.want[i], 1e-3) << "frame " << i;
  }
}

// length_ratio is the core's share of the segment, unvoiced_ratio the share of zero frames inside
// the kept range. With no run at all the length ratio is 0, although the range keeps its full
// length.
TEST(PitchSegment, Ratios) {
  pitch::CTransform t;
  outcome o = process(t, values(10, 0.0f), 0);
  EXPECT_DOUBLE_EQ(o.info.unvoiced_ratio, 1.0);
  EXPECT_DOUBLE_EQ(o.info.length_ratio, 0.0);
  o = process(t, layout({{10, 7, 150}}, 53), 0);
  EXPECT_NEAR(o.info.length_ratio, 6.0 / 70, 1e-12);
  EXPECT_DOUBLE_EQ(o.info.unvoiced_ratio, 0.0);
  o = process(t, with(with(with(values(20, 0.0f), 3, 150), 10, 150), 16, 150), 0);
  // Each of the three voiced frames is only an onset, so no run is left and the ratio covers the
  // whole segment: 17 / 20.
  EXPECT_DOUBLE_EQ(o.info.unvoiced_ratio, 0.85);
  o = process(t, {0, 0, 0, 0, 150, 150, 150, 150, 0, 0}, 0);
  // Counted before the gaps are filled: the kept range [4, 10) holds two zero frames at 8 and 9,
  // which read 150 afterwards.
  EXPECT_DOUBLE_EQ(o.info.unvoiced_ratio, 2.0 / 6);
  EXPECT_DOUBLE_EQ(o.info.length_ratio, 0.6);
}

TEST(PitchSegment, RangesTheBufferDoesNotHold) {
  pitch::CTransform t;
  ASSERT_TRUE(t.pitch_buffer().alloc_frames(4));
  // An empty range, a reversed one, and one of five frames against the four allocated.
  for (auto [b, e] : {std::pair{10, 10}, std::pair{10, 5}, std::pair{0, 5}}) {
    int begin = b, end = e;
    EXPECT_FALSE(t.process_segment(begin, end)) << b << " " << e;
    // A refused call must leave the caller's range untouched.
    EXPECT_EQ(begin, b);
    EXPECT_EQ(end, e);
  }
}

TEST(PitchBuffer, Layouts) {
  struct row {
    pitch::CParamBuffer* buf;
    int last_static, values;
  };
  pitch::CParamBuffer plain;
  pitch::CMFCCBuffer mfcc;
  pitch::CPitchBuffer pb;
  for (const row& r : {row{&plain, 12, 39}, row{&mfcc, 12, 39}, row{&pb, 0, 3}}) {
    pitch::CParamBuffer& b = *r.buf;
    EXPECT_EQ(b.last_static(), r.last_static);
    // A frame holds statics, deltas and accelerations in equal blocks: 3 · (12 + 1) = 39, or 3 ·
    // (0 + 1) = 3 for pitch.
    EXPECT_EQ(b.value_count(), r.values);
    EXPECT_EQ(b.delta_window(), 2);
    EXPECT_EQ(b.acc_window(), 2);
    // For a window of 2 the norm is 2 · (1² + 2²) = 10.
    EXPECT_FLOAT_EQ(b.delta_norm(), 10.0f);
    EXPECT_FLOAT_EQ(b.acc_norm(), 10.0f);
    ASSERT_TRUE(b.alloc_frames(5));
    EXPECT_EQ(b.frame_count(), 5u);
    // Only the start of the block is aligned; frames follow without padding, and 39 floats are 156
    // bytes, no multiple of 16.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.static_of(0)) % 16, 0u);
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(b.delta_of(i), b.static_of(i) + r.last_static + 1);
      EXPECT_EQ(b.acc_of(i), b.delta_of(i) + r.last_static + 1);
      if (i) {
        EXPECT_EQ(b.static_of(i), b.static_of(i - 1) + r.values);
      }
      for (int j = 0; j < r.values; ++j) EXPECT_EQ(b.static_of(i)[j], 0.0f);
    }
    // A new layout replaces the old block; none leaves the buffer empty.
    ASSERT_TRUE(b.alloc_frames(2));
    EXPECT_EQ(b.frame_count(), 2u);
    ASSERT_TRUE(b.alloc_frames(0));
    EXPECT_EQ(b.frame_count(), 0u);
  }
}

TEST(PitchBuffer, DeltasAndAccelerations) {
  pitch::CPitchBuffer b;
  // One frame: no change.
  ASSERT_TRUE(b.alloc_frames(1));
  b.static_of(0)[0] = 180;
  b.calc_delta(1);
  // The neighbours of a single frame clamp to the frame itself, so each difference is 0.
  EXPECT_EQ(b.delta_of(0)[0], 0.0f);
  EXPECT_EQ(b.acc_of(0)[0], 0.0f);
  EXPECT_EQ(b.received(), 1);
  // A ramp: delta 1 inside, the clamped edges less; acceleration 0 where the deltas are flat.
  ASSERT_TRUE(b.alloc_frames(10));
  for (std::size_t t = 0; t < 10; ++t) b.static_of(t)[0] = static_cast<float>(t);
  b.calc_delta(10);
  // Frame 0: (1·(1 − 0) + 2·(2 − 0)) / 10 = 0.5. Frame 1: (1·(2 − 0) + 2·(3 − 0)) / 10 = 0.8.
  // Inside: (1·2 + 2·4) / 10 = 1.
  const float want_delta[10] = {0.5f, 0.8f, 1, 1, 1, 1, 1, 1, 0.8f, 0.5f};
  for (std::size_t t = 0; t < 10; ++t) EXPECT_FLOAT_EQ(b.delta_of(t)[0], want_delta[t]) << t;
  // The same formula over the deltas: (1·(0.8 − 0.5) + 2·(1 − 0.5)) / 10 = 0.13.
  EXPECT_FLOAT_EQ(b.acc_of(0)[0], 0.13f);
  EXPECT_FLOAT_EQ(b.acc_of(5)[0], 0.0f);
  EXPECT_FLOAT_EQ(b.acc_of(9)[0], -0.13f);
  EXPECT_EQ(b.first_kept(), 0);
  EXPECT_EQ(b.next_acc(), 10);
  // Cepstral layout: every static value has its own delta.
  pitch::CMFCCBuffer m;
  ASSERT_TRUE(m.alloc_frames(3));
  for (std::size_t t = 0; t < 3; ++t)
    for (int j = 0; j < 13; ++j) m.static_of(t)[j] = static_cast<float>(j) * static_cast<float>(t);
  m.calc_delta(3);
  // Frame 1 of three clamps its outer neighbours to frames 0 and 2: (1·2j + 2·2j) / 10 = 0.6j.
  for (int j = 0; j < 13; ++j) EXPECT_FLOAT_EQ(m.delta_of(1)[j], static_cast<float>(j) * 0.6f) << j;
}

TEST(PitchTransform, PitchFeatureFillsDeltaAndAcceleration) {
  pitch::CTransform t;
  // Three floats a frame, pitch first; the 9s are filler that the computed values must replace.
  float frames[3 * 3] = {100, 9, 9, 110, 9, 9, 120, 9, 9};
  ASSERT_TRUE(t.calc_pitch_feature(frames, 3));
  EXPECT_FLOAT_EQ(frames[0], 100);
  EXPECT_FLOAT_EQ(frames[1], 5);    // (1·10 + 2·20) / 10
  EXPECT_FLOAT_EQ(frames[4], 6);    // (1·20 + 2·20) / 10, the neighbours clamped
  EXPECT_FLOAT_EQ(frames[7], 5);
  EXPECT_EQ(t.pitch_buffer().frame_count(), 0u);  // the block is freed
  // No frames is a success, and the null pointer is accepted with it.
  EXPECT_TRUE(t.calc_pitch_feature(nullptr, 0));
}

}  // namespace
