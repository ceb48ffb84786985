// The media records of the public header: every size and offset the host's compiler must
// agree on, checked when the library is built.
#include <cstddef>

#include "QUELMARSDK.h"

namespace {

static_assert(sizeof(ParseVideoFrameInfo) == 48, "ParseVideoFrameInfo size");
static_assert(offsetof(ParseVideoFrameInfo, u64TimeStamp) == 0, "ParseVideoFrameInfo.u64TimeStamp");
static_assert(offsetof(ParseVideoFrameInfo, nWidth) == 8, "ParseVideoFrameInfo.nWidth");
static_assert(offsetof(ParseVideoFrameInfo, nHeight) == 12, "ParseVideoFrameInfo.nHeight");
static_assert(offsetof(ParseVideoFrameInfo, nFrameType) == 16, "ParseVideoFrameInfo.nFrameType");
static_assert(offsetof(ParseVideoFrameInfo, nFrameRate) == 20, "ParseVideoFrameInfo.nFrameRate");
static_assert(offsetof(ParseVideoFrameInfo, nFrameLen) == 24, "ParseVideoFrameInfo.nFrameLen");
static_assert(offsetof(ParseVideoFrameInfo, u64FrameNo) == 32, "ParseVideoFrameInfo.u64FrameNo");
static_assert(offsetof(ParseVideoFrameInfo, byReserved) == 40, "ParseVideoFrameInfo.byReserved");

static_assert(sizeof(DecodeVideoFrameInfo) == 72, "DecodeVideoFrameInfo size");
static_assert(offsetof(DecodeVideoFrameInfo, u64TimeStamp) == 0, "DecodeVideoFrameInfo.u64TimeStamp");
static_assert(offsetof(DecodeVideoFrameInfo, u64PlaneY) == 8, "DecodeVideoFrameInfo.u64PlaneY");
static_assert(offsetof(DecodeVideoFrameInfo, u64PlaneU) == 16, "DecodeVideoFrameInfo.u64PlaneU");
static_assert(offsetof(DecodeVideoFrameInfo, u64PlaneV) == 24, "DecodeVideoFrameInfo.u64PlaneV");
static_assert(offsetof(DecodeVideoFrameInfo, nWidth) == 32, "DecodeVideoFrameInfo.nWidth");
static_assert(offsetof(DecodeVideoFrameInfo, nPixelFormat) == 52, "DecodeVideoFrameInfo.nPixelFormat");
static_assert(offsetof(DecodeVideoFrameInfo, byReserved) == 56, "DecodeVideoFrameInfo.byReserved");
static_assert(offsetof(DecodeVideoFrameInfo, u64FrameNo) == 64, "DecodeVideoFrameInfo.u64FrameNo");

static_assert(sizeof(AudioFrameInfo) == 16, "AudioFrameInfo size");
static_assert(offsetof(AudioFrameInfo, nSampleRate) == 8, "AudioFrameInfo.nSampleRate");
static_assert(offsetof(AudioFrameInfo, nChannels) == 12, "AudioFrameInfo.nChannels");

static_assert(sizeof(VoiceInputInfo) == 12, "VoiceInputInfo size");
static_assert(offsetof(VoiceInputInfo, nSampleRate) == 4, "VoiceInputInfo.nSampleRate");
static_assert(offsetof(VoiceInputInfo, nChannels) == 8, "VoiceInputInfo.nChannels");

} // namespace
