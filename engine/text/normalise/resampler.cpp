/*
 * Converts 16-bit samples between two rates with a polyphase FIR filter. resampler_init reduces
 * the rates to a ratio L:M in whole kHz, picks a low-pass prototype by the larger of the two and
 * deals its coefficients out into L phases of T taps. resampler_convert then makes L output
 * samples from every M input samples, one per phase. The resampler carries the last T samples and
 * the unconsumed input from call to call, so a stream can be fed in pieces of any size, provided
 * init has run first and the calls keep stream order.
 */
#include "engine/text/normalise/resampler.h"

#include <cstring>

namespace {

// Symmetric low-pass prototypes in Q15: coefficients add up to 32,768 and the amplitude falls to
// one half at 0.96 x pi / (ratio bound) radians per up-sampled sample.
const std::int16_t row0[17] = {
    -9, -91, 105, 606, -313, -2293, 549, 9969, 15722, 9969, 549, -2293, -313, 606, 105, -91, -9,
};
const std::int16_t row1[25] = {
    -34, -91, -87, 92, 398, 430, -235, -1312, -1550, 380, 4442, 8693, 10516, 8693, 4442, 380, -1550, -1312,
    -235, 430, 398, 92, -87, -91, -34,
};
const std::int16_t row2[33] = {
    -25, -59, -78, -46, 69, 245, 362, 252, -176, -795, -1226, -977, 285, 2479, 5037, 7096, 7882, 7096, 5037,
    2479, 285, -977, -1226, -795, -176, 252, 362, 245, 69, -46, -78, -59, -25,
};
const std::int16_t row3[41] = {
    -20, -42, -59, -59, -24, 55, 168, 266, 283, 153, -141, -537, -886, -987, -648, 228, 1589, 3218, 4776, 5898,
    6306, 5898, 4776, 3218, 1589, 228, -648, -987, -886, -537, -141, 153, 283, 266, 168, 55, -24, -59, -59, -42,
    -20,
};
const std::int16_t row4[49] = {
    -17, -32, -45, -52, -43, -12, 46, 123, 199, 241, 215, 95, -118, -391, -656, -817, -775, -450, 190, 1114,
    2220, 3357, 4345, 5017, 5260, 5017, 4345, 3357, 2220, 1114, 190, -450, -775, -817, -656, -391, -118, 95,
    215, 241, 199, 123, 46, -12, -43, -52, -45, -32, -17,
};
const std::int16_t row5[97] = {
    -12, -16, -19, -20, -17, -12, -3, 8, 22, 36, 47, 54, 53, 41, 20, -12, -49, -88, -121, -141, -142, -119, -71,
    0, 87, 178, 258, 313, 327, 291, 200, 57, -126, -326, -517, -666, -740, -710, -555, -266, 154, 686, 1296,
    1940, 2567, 3124, 3562, 3843, 3936, 3843, 3562, 3124, 2567, 1940, 1296, 686, 154, -266, -555, -710, -740,
    -666, -517, -326, -126, 57, 200, 291, 327, 313, 258, 178, 87, 0, -71, -119, -142, -141, -121, -88, -49, -12,
    20, 41, 53, 54, 47, 36, 22, 8, -3, -12, -17, -20, -19, -16, -12,
};
const std::int16_t row6[73] = {
    -11, -18, -25, -30, -34, -34, -29, -17, 3, 31, 64, 100, 133, 155, 161, 143, 97, 22, -79, -198, -323, -437,
    -521, -553, -516, -395, -181, 127, 519, 979, 1480, 1990, 2474, 2896, 3224, 3432, 3510, 3432, 3224, 2896,
    2474, 1990, 1480, 979, 519, 127, -181, -395, -516, -553, -521, -437, -323, -198, -79, 22, 97, 143, 161, 155,
    133, 100, 64, 31, 3, -17, -29, -34, -34, -30, -25, -18, -11,
};
const std::int16_t row7[111] = {
    9, 12, 15, 17, 19, 19, 17, 14, 9, 2, -8, -19, -31, -43, -54, -62, -66, -65, -56, -41, -18, 11, 46, 83, 120,
    153, 179, 193, 192, 174, 137, 81, 8, -79, -175, -272, -363, -438, -489, -506, -483, -412, -290, -117, 107,
    374, 677, 1006, 1346, 1683, 2002, 2288, 2526, 2706, 2817, 2858, 2817, 2706, 2526, 2288, 2002, 1683, 1346,
    1006, 677, 374, 107, -117, -290, -412, -483, -506, -489, -438, -363, -272, -175, -79, 8, 81, 137, 174, 192,
    193, 179, 153, 120, 83, 46, 11, -18, -41, -56, -65, -66, -62, -54, -43, -31, -19, -8, 2, 9, 14, 17, 19, 19,
    17, 15, 12, 9,
};
const std::int16_t row8[133] = {
    -10, -8, -5, -2, 2, 6, 10, 14, 18, 22, 24, 26, 25, 22, 17, 10, 0, -12, -25, -39, -52, -64, -73, -78, -78,
    -72, -60, -41, -15, 16, 50, 87, 122, 154, 180, 196, 200, 190, 165, 125, 69, 0, -79, -164, -249, -330, -400,
    -451, -478, -476, -438, -363, -247, -92, 101, 327, 581, 855, 1139, 1425, 1700, 1956, 2181, 2366, 2504, 2590,
    2620, 2590, 2504, 2366, 2181, 1956, 1700, 1425, 1139, 855, 581, 327, 101, -92, -247, -363, -438, -476, -478,
    -451, -400, -330, -249, -164, -79, 0, 69, 125, 165, 190, 200, 196, 180, 154, 122, 87, 50, 16, -15, -41, -60,
    -72, -78, -78, -73, -64, -52, -39, -25, -12, 0, 10, 17, 22, 25, 26, 24, 22, 18, 14, 10, 6, 2, -2, -5, -8,
    -10,
};
const std::int16_t row9[129] = {
    -6, -9, -11, -13, -15, -16, -18, -19, -19, -19, -18, -15, -12, -6, 0, 8, 17, 28, 39, 50, 61, 72, 80, 87, 90,
    90, 86, 77, 63, 43, 19, -10, -44, -81, -120, -160, -199, -235, -266, -291, -306, -311, -304, -282, -244,
    -190, -120, -32, 71, 190, 323, 467, 620, 779, 940, 1102, 1259, 1408, 1545, 1668, 1773, 1858, 1920, 1958,
    1968, 1958, 1920, 1858, 1773, 1668, 1545, 1408, 1259, 1102, 940, 779, 620, 467, 323, 190, 71, -32, -120,
    -190, -244, -282, -304, -311, -306, -291, -266, -235, -199, -160, -120, -81, -44, -10, 19, 43, 63, 77, 86,
    90, 90, 87, 80, 72, 61, 50, 39, 28, 17, 8, 0, -6, -12, -15, -18, -19, -19, -19, -18, -16, -15, -13, -11, -9,
    -6,
};
const std::int16_t row10[193] = {
    -4, -5, -6, -7, -8, -9, -10, -11, -11, -12, -12, -13, -13, -13, -12, -12, -11, -9, -8, -6, -3, 0, 4, 7, 12,
    16, 21, 26, 31, 36, 41, 45, 50, 54, 57, 59, 60, 61, 60, 57, 54, 49, 42, 34, 24, 13, 0, -14, -29, -46, -63,
    -80, -98, -115, -132, -149, -164, -177, -189, -198, -204, -207, -207, -202, -194, -181, -163, -140, -112,
    -80, -42, 0, 48, 99, 155, 215, 278, 345, 413, 483, 555, 627, 699, 770, 839, 906, 970, 1030, 1086, 1137,
    1182, 1221, 1254, 1280, 1298, 1310, 1304, 1310, 1298, 1280, 1254, 1221, 1182, 1137, 1086, 1030, 970, 906,
    839, 770, 699, 627, 555, 483, 413, 345, 278, 215, 155, 99, 48, 0, -42, -80, -112, -140, -163, -181, -194,
    -202, -207, -207, -204, -198, -189, -177, -164, -149, -132, -115, -98, -80, -63, -46, -29, -14, 0, 13, 24,
    34, 42, 49, 54, 57, 60, 61, 60, 59, 57, 54, 50, 45, 41, 36, 31, 26, 21, 16, 12, 7, 4, 0, -3, -6, -8, -9,
    -11, -12, -12, -13, -13, -13, -12, -12, -11, -11, -10, -9, -8, -7, -6, -5, -4,
};
const std::int16_t row11[241] = {
    -3, -4, -5, -5, -6, -6, -7, -8, -8, -9, -9, -9, -10, -10, -10, -10, -10, -10, -10, -9, -9, -8, -7, -6, -4,
    -2, 0, 2, 4, 7, 9, 12, 15, 18, 21, 25, 28, 31, 34, 37, 40, 42, 44, 46, 47, 48, 48, 48, 47, 45, 43, 40, 36,
    31, 25, 19, 12, 4, -5, -14, -24, -34, -45, -56, -67, -78, -89, -101, -111, -122, -131, -140, -148, -154,
    -160, -163, -166, -166, -164, -161, -155, -147, -136, -123, -108, -90, -69, -46, -21, 7, 38, 71, 106, 143,
    182, 223, 265, 308, 353, 398, 444, 490, 536, 582, 627, 671, 714, 756, 796, 833, 869, 902, 932, 959, 983,
    1003, 1020, 1033, 1043, 1049, 1056, 1049, 1043, 1033, 1020, 1003, 983, 959, 932, 902, 869, 833, 796, 756,
    714, 671, 627, 582, 536, 490, 444, 398, 353, 308, 265, 223, 182, 143, 106, 71, 38, 7, -21, -46, -69, -90,
    -108, -123, -136, -147, -155, -161, -164, -166, -166, -163, -160, -154, -148, -140, -131, -122, -111, -101,
    -89, -78, -67, -56, -45, -34, -24, -14, -5, 4, 12, 19, 25, 31, 36, 40, 43, 45, 47, 48, 48, 48, 47, 46, 44,
    42, 40, 37, 34, 31, 28, 25, 21, 18, 15, 12, 9, 7, 4, 2, 0, -2, -4, -6, -7, -8, -9, -9, -10, -10, -10, -10,
    -10, -10, -10, -9, -9, -9, -8, -8, -7, -6, -6, -5, -5, -4, -3,
};

// One filter choice: the smallest ratio it serves, its coefficient count and the coefficients
// themselves.
struct prototype {
  int bound;
  int length;
  const std::int16_t* h;
};

// Ascending by bound, which the search in resampler_init relies on: a row serves the ratios from
// its own bound up to just below the next one.
const prototype prototypes[12] = {{2, 17, row0},   {3, 25, row1},   {4, 33, row2},   {5, 41, row3},
                                  {6, 49, row4},   {8, 97, row5},   {9, 73, row6},   {11, 111, row7},
                                  {12, 133, row8}, {16, 129, row9}, {24, 193, row10}, {30, 241, row11}};

// Rates are compared in rounded kHz, so 11025, 22050 and 44100 Hz pass as 11, 22 and 44.
bool accepted_khz(int k) {
  static const int rates[] = {6, 8, 11, 12, 16, 22, 24, 32, 44, 48};
  for (int r : rates)
    if (r == k) return true;
  return false;
}

int gcd(int a, int b) {
  while (b != 0) {
    const int t = a % b;
    a = b;
    b = t;
  }
  return a;
}

std::int16_t clamp16(std::int64_t v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<std::int16_t>(v);
}

}  // namespace

int resampler_prototype_length(int row) { return row >= 0 && row < 12 ? prototypes[row].length : 0; }
const std::int16_t* resampler_prototype(int row) { return row >= 0 && row < 12 ? prototypes[row].h : nullptr; }
int resampler_prototype_bound(int row) { return row >= 0 && row < 12 ? prototypes[row].bound : 0; }

// Clears the stream state, so calling it again starts a new stream. The conversion ratio comes
// from the rounded kHz values, not the exact rates: 22050 to 16000 Hz runs as 22:16, that is L = 8
// and M = 11.
bool resampler_init(tfe_env*, resampler* r, std::uint16_t input_rate, std::uint16_t output_rate) {
  r->input_total = r->output_total = 0;
  r->pending = 0;
  r->up = r->down = r->taps = r->filter_length = 0;
  r->history_size = 0;
  r->gain = 1;
  r->ratio_class = 1;
  const int a = (input_rate + 500) / 1000;
  const int b = (output_rate + 500) / 1000;
  r->input_khz = a;
  r->output_khz = b;
  // Equal kHz values need no filter and skip the list of accepted rates; up and down both stay 0,
  // which resampler_convert takes as plain copying. Rates under 500 Hz round to 0 and are refused.
  if (a == b) return a != 0;
  if (!accepted_khz(a) || !accepted_khz(b)) return false;
  const int g = gcd(a, b);
  const int L = b / g;
  const int M = a / g;
  const int v = L > M ? L : M;
  int row = 11;
  // The rates differ here, so v is at least 2 and row 0 covers the low end. A v of 22 takes the
  // row with bound 16, as the next bound is 24; a v of 30 or more matches no pair and keeps row
  // 11.
  for (int i = 0; i < 11; ++i)
    if (prototypes[i].bound <= v && prototypes[i + 1].bound > v) {
      row = i;
      break;
    }
  const int N = prototypes[row].length;
  // Taps per phase, rounded up so that no coefficient is dropped: 25 coefficients over 3 phases
  // give 9 taps.
  const int T = (N + L - 1) / L;
  // Leaves room for at least T + M samples after the T kept ones, so a call too short to produce
  // output fits beside the pending samples. With T = 9 and M = 2 this is 9 + 2 * 6 = 21.
  const int H = T + M * ((T - 1 + M) / M + 1);
  // Checked before up, down and the tables are written, since the arrays have fixed sizes.
  if (L > resampler_max_phases || L * T > resampler_max_coefficients || H > resampler_max_history) return false;
  r->up = L;
  r->down = M;
  r->gain = static_cast<std::int16_t>(L);
  r->ratio_class = v;
  r->filter_length = N;
  r->taps = T;
  std::memset(r->coefficients, 0, sizeof r->coefficients);
  std::memset(r->steps, 0, sizeof r->steps);
  const std::int16_t* h = prototypes[row].h;
  // p is the phase, the output's position between two input samples in units of 1/L. For 16 to 24
  // kHz (L = 3, M = 2, N = 25) it runs 0, 2, 1, and the steps are 0, 1, 1. Phase 2 takes h[2],
  // h[5] and so on up to h[23]; its ninth index, 26, lies past the end and becomes 0.
  int p = 0;
  for (int j = 0; j < L; ++j) {
    for (int k = 0; k < T; ++k) {
      const int index = p + k * L;
      r->coefficients[j * T + k] = index < N ? h[index] : 0;
    }
    p += M;
    // How many input samples to advance after this output. The L steps add up to exactly M and p
    // is back at 0, so the same tables serve every round.
    r->steps[j] = p / L;
    p %= L;
  }
  r->history_size = H;
  std::memset(r->history, 0, sizeof r->history);
  return true;
}

// Returns the number of samples written, which can be 0 while input is still collecting. The
// output needs room for L samples per M pending and new ones: at 16 to 24 kHz, 5 samples into a
// fresh stream give 6 outputs and leave 1 pending, and 1 more sample then gives 3.
int resampler_convert(tfe_env*, resampler* r, const std::int16_t* input, std::int16_t* output, int count) {
  if (input == nullptr || output == nullptr || count <= 0) return 0;
  if (r->up == r->down) {
    std::memmove(output, input, static_cast<std::size_t>(count) * sizeof(std::int16_t));
    return count;
  }
  const int T = r->taps;
  const int M = r->down;
  const int L = r->up;
  // The history starts with T samples already passed, zeros in a new stream, followed by the
  // pending ones, which stay below M.
  const int kept = T + r->pending;
  // As many new samples as the history can take go after the kept and pending ones.
  int copied = r->history_size - kept;
  if (copied > count) copied = count;
  if (copied < 0) copied = 0;
  std::memcpy(r->history + kept, input, static_cast<std::size_t>(copied) * sizeof(std::int16_t));
  // Less than one round of input. The history's size guarantees that the copy above took all of
  // it, so only the counts need to change.
  if (r->pending + count < M) {
    r->pending += count;
    r->input_total += count;
    return 0;
  }
  // The stream: the history's kept and pending samples, then the caller's input.
  const int total = kept + count;
  // Joins both buffers under one index, so a filter window may straddle them; input[i] stands at
  // kept + i.
  auto x = [&](int index) -> std::int32_t { return index < kept + copied ? r->history[index] : input[index - kept]; };
  int pos = T;
  int written = 0;
  // Only whole rounds run. Within a round pos moves less than M before the last output is
  // computed, so no read goes past total.
  while (total - pos >= M) {
    for (int j = 0; j < L; ++j) {
      const std::int16_t* c = r->coefficients + j * T;
      std::int64_t sum = 0;
      // Runs backwards in time from pos. As pos starts at T and k stays below T, the lowest index
      // read is 1.
      for (int k = 0; k < T; ++k) sum += static_cast<std::int32_t>(c[k]) * x(pos - k);
      // Each phase holds only about 1/L of the prototype's Q15 sum, so the gain of L restores the
      // level. The shift comes before the gain; swapping them would change the low bits of the
      // output.
      output[written++] = clamp16((sum >> 15) * r->gain);
      pos += r->steps[j];
    }
  }
  // Keep the T samples before pos and the unconsumed ones.
  std::int16_t keep[resampler_max_history];
  const int left = total - pos;
  // Gathered in a separate buffer because x may still read the history that is about to be
  // overwritten. As left is below M, T + left fits the history.
  for (int k = 0; k < T + left; ++k) keep[k] = static_cast<std::int16_t>(x(pos - T + k));
  std::memcpy(r->history, keep, static_cast<std::size_t>(T + left) * sizeof(std::int16_t));
  r->pending = left;
  r->input_total += count;
  r->output_total += written;
  return written;
}
