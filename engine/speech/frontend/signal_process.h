#pragma once
// The spectral half of the MFCC front end: radix-2 FFT of one conditioned frame, two triangular
// mel filter banks (the MFCC bank of n1 channels and the filter-bank bank of n2), log energies
// floored at 1.0, cosine transform with C0 after the cepstra, and liftering.
//
// Every table is allocated once by init, 16-byte aligned. Parameter codes may change numbers
// after init, but never beyond what the tables were allocated for.
#include <cstdint>

#include "audio/format/audio_format.h"

struct mfcc_cfg;

namespace mfcc_ns {

class CSignalProcess {
 public:
  CSignalProcess();
  virtual ~CSignalProcess();
  CSignalProcess(const CSignalProcess&) = delete;
  CSignalProcess& operator=(const CSignalProcess&) = delete;

  // Takes the sizes and bands of the record and builds every table: 0, 517 "空指针" (null record
  // or a work table not allocated), 513 "申请内存" (filter-bank tables). A failure frees every
  // table allocated so far.
  int init(const mfcc_cfg* cfg);
  // Frees every table.
  void release();
  // Codes 0-2 (L, NUMCEPS, n1), 8/9 (HIFREQ, LOFREQ), 12-14 (warp), 17 (sample rate), 18 (bits
  // per sample), 19, 20 (window bytes); floats set as value / 100 and read as value x 100. False
  // for other codes and, after init, for values the tables cannot hold.
  bool set_param(int code, int value);
  bool get_param(int code, int* out) const;

  // Computes one frame from the frame buffer (frame_len floats, at least W of them when
  // frame_len >= W): *mfcc gets NUMCEPS cepstra then C0, *ftbk the n2 log energies.
  void process(const float* frame, int frame_len, const float** mfcc, const float** ftbk);

  int fft_size() const { return m_; }
  int window_samples() const { return w_; }
  float fres() const { return fres_; }
  int klo() const { return klo_; }
  int khi() const { return khi_; }
  int numceps() const { return numceps_; }
  int mfcc_chans() const { return n1_; }
  int ftbk_chans() const { return n2_; }
  // The centre frequencies (mel) of a bank: count + 2 values.
  const double* centres(bool mfcc_bank) const { return mfcc_bank ? cen_mfcc_ : cen_ftbk_; }

 private:
  void free_tables();
  // Rebuilds the MFCC bank and, when n2 differs from n1, the filter-bank bank.
  void rebuild_banks();
  void build_bank(int n, float* weight, std::int32_t* chan, double* cen);
  double warp(double f, double mlo, double mhi) const;
  void fft();
  void accumulate(int n, const float* weight, const std::int32_t* chan, double* energy) const;
  void set_rate(int rate);
  // The bit-reversed index of every FFT input position and the cosine-transform factors, made
  // again whenever M, NUMCEPS or n1 change.
  void build_bitrev();
  void build_dct();

  int n1_ = 24;
  int n2_ = 40;
  int numceps_ = 12;
  int lifter_ = 22;
  int win_bytes_ = 800;
  int val19_ = 1;
  int bits_ = audio::kSpeechBits;
  int rate_ = audio::kSpeechRate;
  int w_ = 400;
  int m_ = 512;
  int log2m_ = 9;
  float fres_ = 31.25f;
  double alpha_ = 1.0;
  double warp_lcut_ = 50.0;
  double warp_ucut_ = 6000.0;
  int klo_ = 0;
  int khi_ = 0;
  float lofreq_ = -1.0f;
  float hifreq_ = -1.0f;
  bool power_ = true;

  float* fft_in_ = nullptr;
  double* re_ = nullptr;
  double* im_ = nullptr;
  double* log_ftbk_ = nullptr;
  double* log_mfcc_ = nullptr;
  float* ftbk_out_ = nullptr;
  float* cep_out_ = nullptr;
  float* lifter_w_ = nullptr;
  std::int32_t* chan_ftbk_ = nullptr;
  float* weight_ftbk_ = nullptr;
  double* cen_ftbk_ = nullptr;
  std::int32_t* chan_mfcc_ = nullptr;
  float* weight_mfcc_ = nullptr;
  double* cen_mfcc_ = nullptr;
  std::int32_t* bitrev_ = nullptr;  // M entries
  double* dct_ = nullptr;           // NUMCEPS x n1 cosines

  // What init allocated: table sizes later codes must stay within.
  bool ready_ = false;
  int alloc_m_ = 0;
  int alloc_n1_ = 0;
  int alloc_n2_ = 0;
  int alloc_ceps_ = 0;
};

}  // namespace mfcc_ns
