#pragma once
// The MFCC front end's settings: one record, filled from the "mfcc" section of the
// speech-processing configuration (and "mfcc_trk" for the tracking pass) through its
// registration, and copied by mfcc_ns::mfcc::init. The initial values are the record's own; the
// shipped configuration overrides most of them. The keys are the fields' names.
#include <cstdint>
#include <string>

#include "audio/format/audio_format.h"
#include "engine/framework/cfg_keys.h"

struct mfcc_cfg {
  // The initial values; each key and its meaning are in register_keys.
  std::int32_t DELTAWINDOW = 2;
  std::int32_t ACCELERATEWINDOW = 2;
  std::int32_t CEPLIFTER = 22;
  std::int32_t NUMCEPS = 12;
  std::int32_t NUMCHANS = 24;
  std::int32_t SOURCERATE = 625;
  bool ENORMALISE = true;
  bool USEHAMMING = true;
  bool USEPOWER = false;
  bool ZMEANSOURCE = true;
  float HIFREQ = 8000.0f;
  float LOFREQ = 600.0f;
  float TARGETRATE = 100000.0f;
  float PREEMCOEF = 0.97f;
  float WARPFREQ = 1.0f;
  float WARPLCUTOFF = 0.001f;
  float WARPUCUTOFF = 7000.0f;
  float WINDOWSIZE = 250000.0f;
  std::string TARGETKIND = "MFCC_0_D_A_Z";
  bool ADDNOISE = false;
  bool PROCZEROSIL = true;
  std::int32_t FTBKNUMCHANS = 24;
  std::int32_t FTBKDELTAWINDOW = 2;
  std::int32_t FTBKACCELERATEWINDOW = 2;
  std::int32_t FTBKNUMCEPS = 12;

  void register_keys(cfg_keys k) {
    k.add("CEPLIFTER", &CEPLIFTER, "lifter length L").at_least(0);
    k.add("NUMCEPS", &NUMCEPS, "cepstral coefficients (C0 comes on top)").at_least(1);
    k.add("NUMCHANS", &NUMCHANS, "channels of the MFCC filter bank").at_least(1);
    k.add("SOURCERATE", &SOURCERATE, "kept; not used").at_least(0);
    k.add("ENORMALISE", &ENORMALISE, "kept; not used");
    k.add("USEHAMMING", &USEHAMMING, "apply the Hamming window");
    k.add("USEPOWER", &USEPOWER, "banks sum power instead of magnitude");
    k.add("ZMEANSOURCE", &ZMEANSOURCE, "remove the frame mean");
    k.add("HIFREQ", &HIFREQ, "upper band edge in Hz, to half the speech rate; -1: none").within(-1, audio::kSpeechRate / 2);
    k.add("LOFREQ", &LOFREQ, "lower band edge in Hz, to half the speech rate; -1: none").within(-1, audio::kSpeechRate / 2);
    k.add("TARGETRATE", &TARGETRATE, "kept; not used").at_least(0);
    k.add("PREEMCOEF", &PREEMCOEF, "pre-emphasis coefficient").within(0, 1);
    k.add("WARPFREQ", &WARPFREQ, "frequency-warp factor (1.0: none)").at_least(0);
    k.add("WARPLCUTOFF", &WARPLCUTOFF, "lower warp cut-off in Hz").at_least(0);
    k.add("WARPUCUTOFF", &WARPUCUTOFF, "upper warp cut-off in Hz").at_least(0);
    k.add("WINDOWSIZE", &WINDOWSIZE, "window length in units of 100 ns").at_least(1);
    k.add("DELTAWINDOW", &DELTAWINDOW, "delta window of the MFCC parameter buffer").at_least(0);
    k.add("ACCELERATEWINDOW", &ACCELERATEWINDOW, "acceleration window of the MFCC parameter buffer").at_least(0);
    k.add("TARGETKIND", &TARGETKIND, "kept; not used (a name)").plain_name();
    k.add("ADDNOISE", &ADDNOISE, "add white noise to the samples");
    k.add("PROCZEROSIL", &PROCZEROSIL, "replace exact zero samples");
    k.add("FTBKNUMCHANS", &FTBKNUMCHANS, "channels of the filter-bank bank").at_least(1);
    k.add("FTBKNUMCEPS", &FTBKNUMCEPS, "the filter-bank buffer keeps FTBKNUMCEPS + 1 values").at_least(0);
    k.add("FTBKDELTAWINDOW", &FTBKDELTAWINDOW, "delta window of the filter-bank parameter buffer").at_least(0);
    k.add("FTBKACCELERATEWINDOW", &FTBKACCELERATEWINDOW, "acceleration window of the filter-bank buffer").at_least(0);
  }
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
