#pragma once
// The MFCC front end's settings: one record, filled by the owner from the "mfcc" section of the
// speech-processing configuration and copied by mfcc_ns::mfcc::init. The initial values are the
// record's own; the shipped configuration overrides most of them.
#include <cstdint>

struct mfcc_cfg {
  std::int32_t DELTAWINDOW = 2;        // delta window of the MFCC parameter buffer
  std::int32_t ACCELERATEWINDOW = 2;   // acceleration window of the MFCC parameter buffer
  std::int32_t CEPLIFTER = 22;         // lifter length L
  std::int32_t NUMCEPS = 12;           // cepstral coefficients (C0 comes on top)
  std::int32_t NUMCHANS = 24;          // channels of the MFCC filter bank
  std::int32_t SOURCERATE = 625;       // kept; not used
  bool ENORMALISE = true;              // kept; not used
  bool USEHAMMING = true;              // apply the Hamming window
  bool USEPOWER = false;               // banks sum power instead of magnitude
  bool ZMEANSOURCE = true;             // remove the frame mean
  float HIFREQ = 8000.0f;              // upper band edge in Hz; negative = none
  float LOFREQ = 600.0f;               // lower band edge in Hz; negative = none
  float TARGETRATE = 100000.0f;        // kept; not used
  float PREEMCOEF = 0.97f;             // pre-emphasis coefficient
  float WARPFREQ = 1.0f;               // frequency-warp factor (1.0: none)
  float WARPLCUTOFF = 0.001f;          // lower warp cut-off in Hz
  float WARPUCUTOFF = 7000.0f;         // upper warp cut-off in Hz
  float WINDOWSIZE = 250000.0f;        // window length in units of 100 ns
  char TARGETKIND[64] = "MFCC_0_D_A_Z";  // kept; not used
  bool ADDNOISE = false;               // add white noise to the samples
  bool PROCZEROSIL = true;             // replace exact zero samples
  std::int32_t FTBKNUMCHANS = 24;      // channels of the filter-bank bank
  std::int32_t FTBKDELTAWINDOW = 2;    // delta window of the filter-bank parameter buffer
  std::int32_t FTBKACCELERATEWINDOW = 2;  // acceleration window of the filter-bank buffer
  std::int32_t FTBKNUMCEPS = 12;       // the filter-bank buffer keeps FTBKNUMCEPS + 1 values
};

// The front end the English acoustic model was built for (docs/models.md), as the shipped
// speech unit configures it; the filter-bank side is the shipped 40 channels, 39 + 1 values.
inline mfcc_cfg acoustic_model_mfcc_cfg() {
  mfcc_cfg c;
  c.NUMCHANS = 25;
  c.LOFREQ = 130.0f;
  c.HIFREQ = 6800.0f;
  c.CEPLIFTER = 22;
  c.NUMCEPS = 12;
  c.USEPOWER = true;
  c.PREEMCOEF = 0.97f;
  c.USEHAMMING = true;
  c.WINDOWSIZE = 250000.0f;
  c.ZMEANSOURCE = true;
  c.PROCZEROSIL = true;
  c.WARPFREQ = 1.0f;
  c.ADDNOISE = false;
  c.DELTAWINDOW = 2;
  c.ACCELERATEWINDOW = 2;
  c.FTBKNUMCHANS = 40;
  c.FTBKNUMCEPS = 39;
  return c;
}
