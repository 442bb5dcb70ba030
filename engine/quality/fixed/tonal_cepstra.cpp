// Fixed-point cepstral analysis. Block floating point: the windowed frame is normalised once (the
// headroom), every FFT stage but one halves with rounding, and the count of halvings travels to
// the logarithm, so the log filter outputs are natural logarithms of the filter energies of the
// windowed, pre-emphasised frame in sample units.
#include "engine/quality/fixed/tonal_cepstra.h"

#include <algorithm>
#include <bit>

#include "audio/format/audio_format.h"
#include "engine/quality/fixed/tonal_fixed_tables.h"
#include "engine/quality/tonal_pool.h"

namespace tonal {
namespace {

constexpr int64_t cep_ln2_q22 = 2907270;      // round(ln 2 x 2^22)
constexpr int32_t cep_ln2_q15 = 22713;        // round(ln 2 x 2^15), the log table's next entry after 1023
constexpr int32_t cep_preemph = 31785;        // 0.97 in Q15
constexpr int cep_mag_frac = 8;               // fraction bits of the magnitude spectrum

int16_t cep_sat16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }
int64_t cep_round_shift(int64_t v, int s) {
  if (s <= 0) return v << -s;
  return (v + (int64_t{1} << (s - 1))) >> s;
}

constexpr int cep_frac = 8;  // fraction bits the transform carries in its 32-bit work buffer

// The complex transform of m points held interleaved in w (already bit-reversed, stage 1 done):
// stages 2 ... log2 m, each halving with rounding except the one with exactly three stages after
// it. Returns the number of halvings.
int cep_complex_stages(int32_t* w, int m) {
  const int stages = std::countr_zero(static_cast<unsigned>(m));
  int halvings = 0;
  for (int s = 2; s <= stages; ++s) {
    const int half = 1 << (s - 1), span = 1 << s;
    const int shift = (stages - s == 3) ? 0 : 1;
    halvings += shift;
    const int tstep = 1024 / span;
    for (int g = 0; g < m; g += span)
      for (int j = 0; j < half; ++j) {
        const int64_t wr = fixed_twiddle_cos[j * tstep], wi = fixed_twiddle_nsin[j * tstep];
        int32_t* a = w + 2 * (g + j);
        int32_t* b = a + 2 * half;
        const int64_t br = cep_round_shift(b[0] * wr - b[1] * wi, 15);
        const int64_t bi = cep_round_shift(b[0] * wi + b[1] * wr, 15);
        const int64_t ar = a[0], ai = a[1];
        a[0] = static_cast<int32_t>(cep_round_shift(ar + br, shift));
        a[1] = static_cast<int32_t>(cep_round_shift(ai + bi, shift));
        b[0] = static_cast<int32_t>(cep_round_shift(ar - br, shift));
        b[1] = static_cast<int32_t>(cep_round_shift(ai - bi, shift));
      }
  }
  return halvings;
}

// The real transform of the n values in w (destroyed), whose headroom is h: the values are
// read as m = n/2 complex points (even samples real, odd imaginary), bit-reversed in place, and
// the first radix-2 stage brings them to 16 bits (plus the carried fraction bits) by a rounding
// right shift of 17 - h. After the complex stages and the split into n/2 + 1 bins, the result is
// rounded into the 16-bit spectrum arrays with one normalisation. DFT = bin x 2^(returned value).
int32_t cep_transform(int32_t* w, int n, int h, int16_t* re, int16_t* im) {
  const int m = n / 2;
  const int bits = std::countr_zero(static_cast<unsigned>(m));
  for (int i = 0; i < m; ++i) {
    const int r = fixed_bitrev512[i] >> (9 - bits);
    if (r > i) std::swap(w[2 * i], w[2 * r]), std::swap(w[2 * i + 1], w[2 * r + 1]);
  }
  const int down = 17 - cep_frac;
  for (int k = 0; k < m; k += 2) {
    const int64_t r0 = int64_t{w[2 * k]} << h, q0 = int64_t{w[2 * k + 1]} << h;
    const int64_t r1 = int64_t{w[2 * k + 2]} << h, q1 = int64_t{w[2 * k + 3]} << h;
    w[2 * k] = static_cast<int32_t>(cep_round_shift(r0 + r1, down));
    w[2 * k + 1] = static_cast<int32_t>(cep_round_shift(q0 + q1, down));
    w[2 * k + 2] = static_cast<int32_t>(cep_round_shift(r0 - r1, down));
    w[2 * k + 3] = static_cast<int32_t>(cep_round_shift(q0 - q1, down));
  }
  const int halvings = cep_complex_stages(w, m);
  // Split: X[k] = E[k] - i W^k O[k], E = (Z[k] + Z*[m-k]) / 2, O = (Z[k] - Z*[m-k]) / 2; X[m-k]
  // follows from E' = conj(E), O' = -conj(O), W^(m-k) = -conj(W^k). Written back over Z in place.
  const int step = 1024 / n;
  const int64_t z0r = w[0], z0i = w[1];
  for (int k = 1; k <= m / 2; ++k) {
    const int j = m - k;
    const int64_t ar = w[2 * k], ai = w[2 * k + 1], br = w[2 * j], bi = -int64_t{w[2 * j + 1]};
    const int64_t er = ar + br, ei = ai + bi, or_ = ar - br, oi = ai - bi;  // twice E and O
    const int64_t wr = fixed_twiddle_cos[k * step], wi = fixed_twiddle_nsin[k * step];
    const int64_t wor = cep_round_shift(wr * or_ - wi * oi, 15), woi = cep_round_shift(wr * oi + wi * or_, 15);
    w[2 * k] = static_cast<int32_t>(cep_round_shift(er + woi, 1));
    w[2 * k + 1] = static_cast<int32_t>(cep_round_shift(ei - wor, 1));
    w[2 * j] = static_cast<int32_t>(cep_round_shift(er - woi, 1));
    w[2 * j + 1] = static_cast<int32_t>(cep_round_shift(-ei - wor, 1));
  }
  w[0] = static_cast<int32_t>(z0r + z0i), w[1] = 0;
  const int32_t last_re = static_cast<int32_t>(z0r - z0i);
  // One normalisation into 16 bits: the largest component lands in [2^14, 2^15).
  uint32_t top = static_cast<uint32_t>(last_re < 0 ? -int64_t{last_re} : last_re);
  for (int i = 0; i < n; ++i) top |= static_cast<uint32_t>(w[i] < 0 ? -int64_t{w[i]} : w[i]);
  int sh = 0;
  if (top != 0) sh = (32 - std::countl_zero(top)) - 15;
  for (int k = 0; k < m; ++k) {
    re[k] = cep_sat16(cep_round_shift(w[2 * k], sh));
    im[k] = cep_sat16(cep_round_shift(w[2 * k + 1], sh));
  }
  re[m] = cep_sat16(cep_round_shift(last_re, sh)), im[m] = 0;
  return sh + down + halvings - h;
}

// Doublings that bring `bits` (at least `floor`) to at least 2^30.
int cep_headroom(uint32_t bits, uint32_t floor) {
  bits |= floor;
  int h = 0;
  while (bits < (1u << 30)) bits <<= 1, ++h;
  return h;
}


// PLP from the filter accumulators (which count `one`, 2^(15 - shift), per sample unit): floored at one
// sample unit, weighted by the channels' equal loudness, cube-rooted, both end channels doubled
// into a 26-point auditory spectrum, transformed into the autocorrelations r0 ... r12, a 12th-order
// predictor by Levinson-Durbin, and its cepstra c1 ... c12 by the standard recursion; the 13th value
// is the natural logarithm of the prediction error (in the units of r: cube roots of sample-unit
// energies, times the transform's table). The 13 values are weighted by the lifter type's table
// (type 1 then shifted left by 3): c1 ... c12 in Q22, the 13th in Q20.
void cep_plp(cepstra* c, uint64_t one, int64_t shift, int32_t out[13]) {
  constexpr int cbrt_frac = 8;
  const int32_t* loud = fixed_plp_loudness[c->s.warp][c->s.band];
  int64_t a[26];
  for (int j = 0; j < 24; ++j) {
    const uint64_t e = std::max(static_cast<uint64_t>(c->acc[j]), one);
    uint64_t w = static_cast<uint64_t>((static_cast<unsigned __int128>(e) * static_cast<uint32_t>(loud[j])) >> 30);
    if (w == 0) w = 1;
    a[j + 1] = static_cast<int64_t>(fixed_cbrt(w, cbrt_frac));
  }
  a[0] = a[1];
  a[25] = a[24];
  int64_t r[13];
  for (int k = 0; k < 13; ++k) {
    int64_t v = 0;
    for (int j = 0; j < 26; ++j) v += a[j] * fixed_plp_cosine[k][j];
    r[k] = v;
  }
  // r0 into [2^30, 2^31): s doublings (negative: halvings).
  const int top = 63 - std::countl_zero(static_cast<uint64_t>(std::max<int64_t>(r[0], 1)));
  const int s = 30 - top;
  int64_t rn[13];
  for (int k = 0; k < 13; ++k) rn[k] = s >= 0 ? r[k] << s : r[k] >> -s;
  // Levinson-Durbin: predictor a_1 ... a_12 in Q28 of A(z) = 1 + sum a_j z^-j.
  constexpr int q = 28;
  int64_t pa[13] = {}, tmp[13];
  int64_t err = std::max<int64_t>(rn[0], 1);
  for (int i = 1; i <= 12; ++i) {
    __int128 acc = static_cast<__int128>(rn[i]) << q;
    for (int j = 1; j < i; ++j) acc += static_cast<__int128>(pa[j]) * rn[i - j];
    __int128 k = -acc / err;
    const int64_t lim = (int64_t{1} << q) - 1;
    if (k > lim) k = lim;
    if (k < -lim) k = -lim;
    const int64_t kk = static_cast<int64_t>(k);
    for (int j = 1; j < i; ++j) tmp[j] = pa[j] + static_cast<int64_t>((static_cast<__int128>(kk) * pa[i - j]) >> q);
    for (int j = 1; j < i; ++j) pa[j] = tmp[j];
    pa[i] = kk;
    err = static_cast<int64_t>((static_cast<__int128>(err) * ((int64_t{1} << (2 * q)) - kk * kk)) >> (2 * q));
    if (err < 1) err = 1;
  }
  // Cepstra of 1 / A(z): c_n = -a_n - sum_{k<n} (n - k) / n a_k c_{n-k}, Q28.
  int64_t cc[13] = {};
  for (int n = 1; n <= 12; ++n) {
    __int128 sum = 0;
    for (int k = 1; k < n; ++k) sum += static_cast<__int128>(n - k) * pa[k] * cc[n - k];
    cc[n] = -pa[n] - static_cast<int64_t>((sum >> q) / n);
  }
  const int32_t* wt = fixed_plp_weight[c->s.lifter];
  const int up = c->s.lifter == 1 ? 3 : 0;
  for (int i = 0; i < 12; ++i) {
    const int64_t v = ((cc[i + 1] >> (q - 22)) * wt[i]) >> 12;
    out[i] = static_cast<int32_t>(std::clamp<int64_t>(v * (int64_t{1} << up), INT32_MIN, INT32_MAX));
  }
  // ln(error) in the units of r: err / 2^s, and r holds cube roots with cbrt_frac fraction bits of
  // accumulator units (2^((15 - shift) / 3) a sample unit) times the Q14 transform table.
  const int64_t ln_q20 = (int64_t{fixed_ln_q22(static_cast<uint64_t>(err))} >> 2) -
                         (int64_t{s} + cbrt_frac + 14) * (cep_ln2_q22 >> 2) - ((15 - shift) * (cep_ln2_q22 >> 2)) / 3;
  const int64_t g = (ln_q20 * wt[12]) >> 12;
  out[12] = static_cast<int32_t>(std::clamp<int64_t>(g * (int64_t{1} << up), INT32_MIN, INT32_MAX));
}

}  // namespace

int32_t fixed_ln_q22(uint64_t v) {
  if (v == 0) v = 1;
  const int b = 63 - std::countl_zero(v);
  const uint32_t m = static_cast<uint32_t>(b >= 31 ? v >> (b - 31) : v << (31 - b));
  const uint32_t idx = (m >> 21) & 1023u, frac = (m >> 5) & 0xFFFFu;
  const int32_t cur = fixed_log_table[idx], next = idx < 1023 ? fixed_log_table[idx + 1] : cep_ln2_q15;
  const int64_t mant_q22 = (int64_t{cur} << 7) + (((int64_t{next} - cur) * frac) >> 9);
  return static_cast<int32_t>(mant_q22 + b * cep_ln2_q22);
}

uint64_t fixed_cbrt(uint64_t v, int frac_bits) {
  if (v == 0) return 0;
  const int b = 63 - std::countl_zero(v);
  const uint64_t m = b >= 31 ? v >> (b - 31) : v << (31 - b);  // 1.xxx in 32 bits
  const uint32_t idx = static_cast<uint32_t>(m >> 23) & 0xFFu, frac = static_cast<uint32_t>(m >> 7) & 0xFFFFu;
  const int64_t cur = fixed_cbrt_table[idx], next = fixed_cbrt_table[idx + 1];
  const uint64_t root = static_cast<uint64_t>(cur + (((next - cur) * frac) >> 16));  // Q15
  const uint64_t scaled = root * fixed_cbrt_factor[b % 3];                              // Q30
  const int e = b / 3 + frac_bits - 30;
  return e >= 0 ? scaled << e : (scaled + (uint64_t{1} << (-e - 1))) >> -e;
}

int16_t fixed_shift_sat16(int64_t v, int shift) {
  const auto sat = [](int64_t x) { return static_cast<int16_t>(x < -32767 ? -32768 : (x > 32767 ? 32767 : x)); };
  if (shift >= 0) return sat(shift >= 63 ? (v < 0 ? -1 : 0) : v >> shift);
  const int up = std::min(-shift, 40);
  if (v > (int64_t{1} << (62 - up)) || v < -(int64_t{1} << (62 - up))) return sat(v < 0 ? -65536 : 65536);
  return sat(v * (int64_t{1} << up));
}

uint32_t fixed_sqrt(uint32_t v, int frac_bits) {
  if (v == 0) return 0;
  const int b = 31 - std::countl_zero(v);
  const uint32_t m = b >= 8 ? v >> (b - 8) : v << (8 - b);  // 1.xxxxxxxx in 9 bits
  uint64_t s = static_cast<uint16_t>(fixed_sqrt_table[m & 0xFFu]);  // sqrt(mantissa) in Q14
  if (b & 1) s = (s * 23170 + 8192) >> 14;                           // x sqrt(2)
  const int e = b / 2 + frac_bits - 14;                             // result = s x 2^e
  return static_cast<uint32_t>(e >= 0 ? s << e : (s + (uint64_t{1} << (-e - 1))) >> -e);
}

int32_t fixed_reciprocal24(int32_t v) {
  if (v < (1 << 23) || v >= (1 << 24)) return 0;
  const int64_t y0 = fixed_recip_seed[(v >> 15) & 0xFF];    // 1/x in Q16, x = v / 2^23
  const int64_t xy = (int64_t{v} * y0) >> 9;                 // x y0 in Q30
  const int64_t y1 = (y0 * ((int64_t{2} << 30) - xy)) >> 23; // Newton step, Q23
  return static_cast<int32_t>(std::min<int64_t>(y1, int64_t{1} << 23));
}

int32_t fixed_real_fft(const int32_t* x, int n, int32_t* work, int16_t* re, int16_t* im, int32_t* exponent) {
  if (n != 256 && n != 512 && n != 1024) return 3;
  uint32_t bits = 0;
  for (int i = 0; i < n; ++i) {
    bits |= static_cast<uint32_t>(std::min<int64_t>(x[i] < 0 ? -int64_t{x[i]} : x[i], 0x7FFFFFFF));
    work[i] = x[i];
  }
  const int h = cep_headroom(bits, 1);
  *exponent = cep_transform(work, n, h, re, im);
  return 0;
}

int32_t cepstra_prepare(cepstra* c, const cepstra_settings& s, pool* p) {
  *c = cepstra{};
  if (s.sample_rate != 8000 && s.sample_rate != audio::kSpeechRate) return 3;
  if (s.band > 3 || (s.sample_rate == 8000) != (s.band < 2)) return 3;
  if (s.warp >= fixed_warp_count || s.lifter > 1) return 3;
  const int n = s.sample_rate == 8000 ? 256 : 512;
  const int16_t* w = nullptr;
  switch (s.window_samples) {
    case 160: w = fixed_window160; break;
    case 200: w = s.alt_tables ? fixed_window200_alt : fixed_window200; break;
    case 320: w = fixed_window320; break;
    case 400: w = s.alt_tables ? fixed_window400_alt : fixed_window400; break;
    default: return 3;
  }
  if (s.window_samples > n) return 3;
  c->s = s;
  c->n = n;
  c->window = w;
  c->bank_channel = fixed_bank_channel[s.warp][s.band];
  c->bank_weight = fixed_bank_weight[s.warp][s.band];
  c->dct = fixed_dct[s.lifter];
  c->work = static_cast<int32_t*>(pool_alloc(p, sizeof(int32_t) * n));
  c->re = static_cast<int16_t*>(pool_alloc(p, sizeof(int16_t) * (n / 2 + 1)));
  c->im = static_cast<int16_t*>(pool_alloc(p, sizeof(int16_t) * (n / 2 + 1)));
  c->acc = static_cast<int64_t*>(pool_alloc(p, sizeof(int64_t) * 26));
  if (!c->work || !c->re || !c->im || !c->acc) {
    cepstra_release(c, p);
    return 7;
  }
  return 0;
}

void cepstra_release(cepstra* c, pool* p) {
  pool_free(p, c->work);
  pool_free(p, c->re);
  pool_free(p, c->im);
  pool_free(p, c->acc);
  *c = cepstra{};
}

void cepstra_analyse(cepstra* c, const int16_t* x, int32_t out[13]) {
  const int len = c->s.window_samples, n = c->n;
  int32_t* p = c->work;
  int64_t sum = 0;
  for (int i = 0; i < len; ++i) sum += x[i];
  const int64_t mean = sum / len;
  uint32_t bits = 0;
  for (int i = len - 1; i >= 1; --i) {
    const int64_t v = (int64_t{c->window[i]} * (32768 * (x[i] - mean) - cep_preemph * (x[i - 1] - mean))) / 32768;
    p[i] = static_cast<int32_t>(std::clamp<int64_t>(v, -2147483647, 2147483647));
    bits |= static_cast<uint32_t>(p[i] < 0 ? -int64_t{p[i]} : p[i]);
  }
  p[0] = static_cast<int32_t>((x[0] - mean) * c->window[0]);
  for (int i = len; i < n; ++i) p[i] = 0;
  const int h = cep_headroom(bits, 0x8000);

  int32_t energy_q20 = 0;
  if (c->s.energy) {
    uint64_t e = 0;
    for (int i = 1; i < len; ++i) {
      const int64_t d = int64_t{p[i]} - mean;
      e += static_cast<uint64_t>((d * d) / 32768);
    }
    energy_q20 = static_cast<int32_t>((int64_t{fixed_ln_q22(e)} - 15 * cep_ln2_q22) >> 2);
  }

  const int32_t ex = cep_transform(p, n, h, c->re, c->im);
  // Sample units: bin x 2^(ex - 15); power x 2^(2 ex - 30), magnitude x 2^(ex - 15).
  for (int i = 0; i < 26; ++i) c->acc[i] = 0;
  const bool complement = c->s.alt_tables && c->s.band == 0;
  for (int k = 1; k < n / 2; ++k) {
    const uint32_t pw = static_cast<uint32_t>(int32_t{c->re[k]} * c->re[k]) + static_cast<uint32_t>(int32_t{c->im[k]} * c->im[k]);
    const int64_t v = c->s.power ? pw : fixed_sqrt(pw, cep_mag_frac);
    const int ch = c->bank_channel[k - 1];
    const int64_t w = complement ? 32768 - c->bank_weight[k - 1] : c->bank_weight[k - 1];
    c->acc[ch] += v * (32768 - w);
    if (ch >= 1) c->acc[ch - 1] += v * w;
  }
  const int64_t shift = c->s.power ? 2 * int64_t{ex} - 30 : int64_t{ex} - 15 - cep_mag_frac;
  // ln(1 + energy in sample units): the accumulator counts 2^(15 - shift) per sample unit.
  const uint64_t one = shift >= 15 ? 1 : uint64_t{1} << std::min<int64_t>(15 - shift, 62);
  if (c->s.plp) {
    cep_plp(c, one, shift, out);
    if (c->s.energy) out[12] = energy_q20;
    return;
  }
  for (int j = 0; j < 24; ++j) {
    const int64_t ln = int64_t{fixed_ln_q22(static_cast<uint64_t>(c->acc[j]) + one)} + (shift - 15) * cep_ln2_q22;
    c->log_bank[j] = static_cast<int32_t>(ln);
  }

  for (int i = 0; i < 12; ++i) {
    int64_t v = 0;
    for (int j = 0; j < 24; ++j) v += (int64_t{c->dct[i][j]} * c->log_bank[j]) / 32768;
    v *= 4;
    if (c->s.lifter == 1) v *= 32;
    out[i] = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  }
  if (c->s.energy) {
    out[12] = energy_q20;
  } else {
    int64_t a = 0;
    for (int j = 0; j < 24; ++j) a += c->log_bank[j] / 4;
    out[12] = static_cast<int32_t>((a / 65536) * 18918 + ((a % 65536) * 9459) / 32768);
  }
}

}  // namespace tonal
