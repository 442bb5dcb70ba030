#pragma once
// Audio devices and multimedia files as the suite calls them: waveIn capture and the mmio
// file calls. Capture runs over ALSA, or over the file-fed fake device of
// platform/winmm/fake_device.h when a process turns it on.
//
// Semantics the suite relies on:
//  - one capture thread per open device fills the queued buffers in order and makes every
//    callback (WIM_DATA) on that thread, without holding the layer's lock, so a handler may
//    hand a buffer straight back with waveInAddBuffer;
//  - waveInStop stops capture and returns the buffer being filled (WIM_DATA, done, with the
//    bytes recorded so far) before it returns; a buffer that holds nothing yet and the other
//    queued buffers stay queued until waveInReset; waveInStart goes on filling them;
//  - waveInReset stops capture and returns every queued buffer (WIM_DATA, done, with the bytes
//    recorded so far) before it returns;
//  - waveInClose is refused with WAVERR_STILLPLAYING while any buffer is queued; once it
//    returns, no callback of that device runs again (WIM_CLOSE is the last, on the caller's
//    thread);
//  - handles are never reused, so a stale handle is refused rather than misused;
//  - a waveIn call made from the device's own callback that would have to wait for that same
//    thread (waveInStop, waveInReset, waveInClose) is refused with MMSYSERR_HANDLEBUSY.
// Playback (waveOut) and the mixer will sit beside capture on the same device backends.
#include <cstdint>

#include "platform/win/types.h"

using MMRESULT = UINT;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MMSYSERR_HANDLEBUSY = 12;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

constexpr UINT WAVE_MAPPER = static_cast<UINT>(-1);
constexpr WORD WAVE_FORMAT_PCM = 1;

// waveInOpen flags.
constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_FUNCTION = 0x00030000;
constexpr DWORD CALLBACK_TYPEMASK = 0x00070000;

// Callback messages.
constexpr UINT WIM_OPEN = 0x3BE;
constexpr UINT WIM_CLOSE = 0x3BF;
constexpr UINT WIM_DATA = 0x3C0;

// WAVEHDR flags.
constexpr DWORD WHDR_DONE = 0x00000001;
constexpr DWORD WHDR_PREPARED = 0x00000002;
constexpr DWORD WHDR_INQUEUE = 0x00000010;

#pragma pack(push, 1)
// 18 bytes, as stored in files and passed between modules.
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

struct WAVEHDR {
  char* lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  DWORD dwLoops;
  WAVEHDR* lpNext;
  DWORD_PTR reserved;
};
using LPWAVEHDR = WAVEHDR*;

struct HWAVEIN__;
using HWAVEIN = HWAVEIN__*;
using LPHWAVEIN = HWAVEIN*;

// CALLBACK_FUNCTION: (device, message, instance data, param1 = WAVEHDR* for WIM_DATA, param2).
using WAVEINPROC = void (*)(HWAVEIN, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);

// ---- waveIn -------------------------------------------------------------------------------------
VEK_EXPORT UINT waveInGetNumDevs();
VEK_EXPORT MMRESULT waveInOpen(LPHWAVEIN handle, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                               DWORD_PTR instance, DWORD flags);
VEK_EXPORT MMRESULT waveInPrepareHeader(HWAVEIN handle, LPWAVEHDR header, UINT size);
VEK_EXPORT MMRESULT waveInUnprepareHeader(HWAVEIN handle, LPWAVEHDR header, UINT size);
VEK_EXPORT MMRESULT waveInAddBuffer(HWAVEIN handle, LPWAVEHDR header, UINT size);
VEK_EXPORT MMRESULT waveInStart(HWAVEIN handle);
VEK_EXPORT MMRESULT waveInStop(HWAVEIN handle);
VEK_EXPORT MMRESULT waveInReset(HWAVEIN handle);
VEK_EXPORT MMRESULT waveInClose(HWAVEIN handle);

// ---- mmio: buffered files over stdio -----------------------------------------------------------
struct HMMIO__;
using HMMIO = HMMIO__*;
struct MMIOINFO;  // accepted for the call's shape; always null here

constexpr DWORD MMIO_READ = 0x00000000;
constexpr DWORD MMIO_WRITE = 0x00000001;
constexpr DWORD MMIO_READWRITE = 0x00000002;
constexpr DWORD MMIO_EXCLUSIVE = 0x00000010;
constexpr DWORD MMIO_CREATE = 0x00001000;
constexpr DWORD MMIO_ALLOCBUF = 0x00010000;

// mmioSeek origins are the stdio ones (SEEK_SET, SEEK_CUR, SEEK_END).
// The path is UTF-16 (char16_t), '\' or '/' separated. Null on failure.
VEK_EXPORT HMMIO mmioOpenW(const char16_t* path, MMIOINFO* info, DWORD flags);
VEK_EXPORT HMMIO mmioOpen(const char* path, MMIOINFO* info, DWORD flags);  // UTF-8 path
// Bytes written (may be fewer than asked), or -1 on error.
VEK_EXPORT LONG mmioWrite(HMMIO file, const char* data, LONG size);
VEK_EXPORT LONG mmioRead(HMMIO file, char* data, LONG size);
// The new position, or -1.
VEK_EXPORT LONG mmioSeek(HMMIO file, LONG offset, int origin);
VEK_EXPORT MMRESULT mmioClose(HMMIO file, UINT flags);

// ---- mixer --------------------------------------------------------------------------------------
// The volume lines of the sound cards: one mixer device per ALSA card (in the system's card order),
// or per device of the scripted fake mixer (platform/winmm/fake_mixer.h) while a process uses it.
// A device offers destination lines with their source lines; a line has at most one control, its
// volume, read and written as one unsigned value for all channels. The ALSA elements behind each
// line are listed in platform/README.md. Handles are never reused.
struct HMIXER__;
using HMIXER = HMIXER__*;
using HMIXEROBJ = HMIXER;
using LPHMIXER = HMIXER*;

constexpr MMRESULT MIXERR_INVALLINE = 1024;
constexpr MMRESULT MIXERR_INVALCONTROL = 1025;

constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 4;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_HEADPHONES = 5;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_WAVEIN = 7;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_LINE = 0x1002;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE = 0x1003;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;

constexpr DWORD MIXER_OBJECTF_HMIXER = 0x80000000;
constexpr DWORD MIXER_GETLINEINFOF_DESTINATION = 0x0;
constexpr DWORD MIXER_GETLINEINFOF_SOURCE = 0x1;
constexpr DWORD MIXER_GETLINEINFOF_LINEID = 0x2;
constexpr DWORD MIXER_GETLINEINFOF_COMPONENTTYPE = 0x3;
constexpr DWORD MIXER_GETLINECONTROLSF_ONEBYTYPE = 0x2;
constexpr DWORD MIXER_GETCONTROLDETAILSF_VALUE = 0x0;
constexpr DWORD MIXER_SETCONTROLDETAILSF_VALUE = 0x0;

struct MIXERLINEA {
  DWORD cbStruct = sizeof(MIXERLINEA);
  DWORD dwDestination = 0;
  DWORD dwSource = 0;
  DWORD dwLineID = 0;
  DWORD fdwLine = 0;
  DWORD_PTR dwUser = 0;
  DWORD dwComponentType = 0;
  DWORD cChannels = 0;
  DWORD cConnections = 0;
  DWORD cControls = 0;
  char szShortName[16] = {};
  char szName[64] = {};
};

struct MIXERCONTROLA {
  DWORD cbStruct = sizeof(MIXERCONTROLA);
  DWORD dwControlID = 0;
  DWORD dwControlType = 0;
  DWORD fdwControl = 0;
  DWORD cMultipleItems = 0;
  char szShortName[16] = {};
  char szName[64] = {};
  struct {
    DWORD dwMinimum = 0;
    DWORD dwMaximum = 0;
  } Bounds;
  struct {
    DWORD cSteps = 0;
  } Metrics;
};

struct MIXERLINECONTROLSA {
  DWORD cbStruct = sizeof(MIXERLINECONTROLSA);
  DWORD dwLineID = 0;
  DWORD dwControlType = 0;  // the control looked for with MIXER_GETLINECONTROLSF_ONEBYTYPE
  DWORD cControls = 0;
  DWORD cbmxctrl = sizeof(MIXERCONTROLA);
  MIXERCONTROLA* pamxctrl = nullptr;
};

struct MIXERCONTROLDETAILS {
  DWORD cbStruct = sizeof(MIXERCONTROLDETAILS);
  DWORD dwControlID = 0;
  DWORD cChannels = 0;
  DWORD cMultipleItems = 0;
  DWORD cbDetails = 0;
  void* paDetails = nullptr;
};

struct MIXERCONTROLDETAILS_UNSIGNED {
  DWORD dwValue = 0;
};

VEK_EXPORT UINT mixerGetNumDevs();
VEK_EXPORT MMRESULT mixerOpen(LPHMIXER handle, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
VEK_EXPORT MMRESULT mixerClose(HMIXER handle);
// By destination index, by destination and source index, by line id or by component type.
VEK_EXPORT MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags);
// One control by type on the line (only the volume exists).
VEK_EXPORT MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags);
// The value of one channel (cChannels 1, one MIXERCONTROLDETAILS_UNSIGNED), 0 .. dwMaximum.
VEK_EXPORT MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);
// Sets every channel of the control to the value (clamped to the maximum).
VEK_EXPORT MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);
