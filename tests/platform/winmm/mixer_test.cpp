// The mixer calls over the scripted fake mixer: line lookups by component type, source and line
// id, the one volume control, clamped writes, failing source queries and handles that are not
// reused.
#include <gtest/gtest.h>

#include "platform/winmm/fake_mixer.h"
#include "platform/winmm/mmsystem.h"

namespace {

// Runs the mixer calls against one fake device that is built again for each test: a speaker
// destination with a maximum of 100, and a recording destination that has no volume control and is
// fed by two sources. SetUp installs the fake before it opens the handle, so the handle belongs to
// the fake. The tests look up a line first, then pass its id, or the id of its control, to the
// later calls. TearDown closes the handle if one is left and puts the system mixer back for
// whatever test runs next.
class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winmm::FakeMixerLine speakers;
    speakers.componentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    speakers.maximum = 100;
    winmm::FakeMixerLine line, mic;
    line.componentType = MIXERLINE_COMPONENTTYPE_SRC_LINE;
    // This source sits at index 0, so a lookup there must report an error while the microphone at
    // index 1 is still found.
    line.queryFails = true;
    mic.componentType = MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
    mic.maximum = 200;
    winmm::FakeMixerLine wavein;
    wavein.componentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    wavein.hasVolume = false;
    wavein.sources = {line, mic};
    winmm::FakeMixerDevice device;
    // The order gives the indexes the tests rely on: speakers are destination 0, recording is
    // destination 1.
    device.destinations = {speakers, wavein};
    winmm::UseFakeMixer({device});
    ASSERT_EQ(mixerOpen(&mixer_, 0, 0, 0, 0), MMSYSERR_NOERROR);
  }
  void TearDown() override {
    // A test that closes the handle itself sets it to null, so it is not closed a second time
    // here.
    if (mixer_ != nullptr) mixerClose(mixer_);
    winmm::UseSystemMixer();
  }
  HMIXER mixer_ = nullptr;
};

TEST_F(MixerTest, LinesByTypeSourceAndId) {
  EXPECT_EQ(mixerGetNumDevs(), 1u);
  MIXERLINEA dst;
  dst.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
  ASSERT_EQ(mixerGetLineInfoA(mixer_, &dst, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_NOERROR);
  EXPECT_EQ(dst.dwDestination, 1u);
  EXPECT_EQ(dst.cConnections, 2u);
  EXPECT_EQ(dst.cControls, 0u);
  MIXERLINEA source;
  source.dwDestination = 1;
  source.dwSource = 0;
  EXPECT_EQ(mixerGetLineInfoA(mixer_, &source, MIXER_GETLINEINFOF_SOURCE), MIXERR_INVALLINE);
  source.dwSource = 1;
  ASSERT_EQ(mixerGetLineInfoA(mixer_, &source, MIXER_GETLINEINFOF_SOURCE), MMSYSERR_NOERROR);
  EXPECT_EQ(source.dwComponentType, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE);
  MIXERLINEA byId;
  // The id alone, without a destination or source index, must lead back to the same microphone
  // line.
  byId.dwLineID = source.dwLineID;
  ASSERT_EQ(mixerGetLineInfoA(mixer_, &byId, MIXER_GETLINEINFOF_LINEID), MMSYSERR_NOERROR);
  EXPECT_EQ(byId.dwComponentType, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE);
  MIXERLINEA missing;
  // The fake has no headphone destination, so the lookup by type finds nothing.
  missing.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_HEADPHONES;
  EXPECT_EQ(mixerGetLineInfoA(mixer_, &missing, MIXER_GETLINEINFOF_COMPONENTTYPE), MIXERR_INVALLINE);
}

TEST_F(MixerTest, VolumeControlClampsAndLinesWithoutOneRefuse) {
  MIXERLINEA dst;
  dst.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
  ASSERT_EQ(mixerGetLineInfoA(mixer_, &dst, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_NOERROR);
  MIXERCONTROLA control;
  MIXERLINECONTROLSA controls;
  controls.dwLineID = dst.dwLineID;
  controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  controls.pamxctrl = &control;
  ASSERT_EQ(mixerGetLineControlsA(mixer_, &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE), MMSYSERR_NOERROR);
  EXPECT_EQ(control.Bounds.dwMaximum, 100u);
  MIXERCONTROLDETAILS_UNSIGNED value;
  value.dwValue = 500;
  MIXERCONTROLDETAILS details;
  details.dwControlID = control.dwControlID;
  details.cChannels = 1;
  details.cbDetails = sizeof value;
  details.paDetails = &value;
  EXPECT_EQ(mixerSetControlDetails(mixer_, &details, MIXER_SETCONTROLDETAILSF_VALUE), MMSYSERR_NOERROR);
  // Cleared so that the 100 expected below can only come from the mixer, not from what the
  // variable held before.
  value.dwValue = 0;
  EXPECT_EQ(mixerGetControlDetailsA(mixer_, &details, MIXER_GETCONTROLDETAILSF_VALUE), MMSYSERR_NOERROR);
  EXPECT_EQ(value.dwValue, 100u) << "a value above the maximum is clamped";

  controls.dwLineID = 1;  // the recording destination has no control
  EXPECT_EQ(mixerGetLineControlsA(mixer_, &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE), MIXERR_INVALCONTROL);
  details.cbDetails = 0;
  EXPECT_EQ(mixerGetControlDetailsA(mixer_, &details, MIXER_GETCONTROLDETAILSF_VALUE), MMSYSERR_INVALPARAM);
}

TEST_F(MixerTest, ClosedHandlesAreNotReused) {
  HMIXER first = mixer_;
  ASSERT_EQ(mixerClose(first), MMSYSERR_NOERROR);
  mixer_ = nullptr;
  EXPECT_EQ(mixerClose(first), MMSYSERR_INVALHANDLE);
  ASSERT_EQ(mixerOpen(&mixer_, 0, 0, 0, 0), MMSYSERR_NOERROR);
  EXPECT_NE(mixer_, first);
  MIXERLINEA line;
  EXPECT_EQ(mixerGetLineInfoA(first, &line, MIXER_GETLINEINFOF_DESTINATION), MMSYSERR_INVALHANDLE);
  HMIXER none = nullptr;
  // The fake has one device, so id 3 is out of range and the caller's handle must stay null.
  EXPECT_EQ(mixerOpen(&none, 3, 0, 0, 0), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
