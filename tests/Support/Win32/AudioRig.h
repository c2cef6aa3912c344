#pragma once
// The sound server that scripts/with-audio-rig.sh starts around a test program: where its monitor
// recording and test tones are, and how much of a tone the recording holds. The recording is raw
// signed 16-bit mono at 44,100 Hz, growing while the program runs; a test notes its size before it
// plays and measures from there.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Base/Win32/UniqueHandle.h"

namespace vn::testing {

inline std::wstring EnvironmentText(const wchar_t* name) {
    wchar_t value[2048];
    const DWORD length = ::GetEnvironmentVariableW(name, value, static_cast<DWORD>(std::size(value)));
    return length > 0 && length < std::size(value) ? std::wstring(value, length) : std::wstring();
}

struct AudioRig {
    std::wstring recording;    // the monitor recording's path
    std::wstring files;        // tone440.wav, tone1000.mp3, tone660.mp3
    std::wstring server;       // PULSE_SERVER
    std::wstring unavailable;  // why the rig could not start, when it could not

    std::wstring File(const wchar_t* name) const { return files + L"\\" + name; }
};

inline AudioRig ReadAudioRig() {
    return {EnvironmentText(L"VN_AUDIO_RIG_RECORDING"), EnvironmentText(L"VN_AUDIO_RIG_FILES"),
            EnvironmentText(L"PULSE_SERVER"), EnvironmentText(L"VN_AUDIO_RIG_UNAVAILABLE")};
}

// Skips the test, saying why, when the rig could not start; fails it when the program was started
// without the rig, since then nothing was tried.
#define VN_REQUIRE_AUDIO_RIG(rig)                                                                        \
    do {                                                                                                  \
        if (!(rig).unavailable.empty())                                                                   \
            GTEST_SKIP() << "no sound server for this test: " << std::string((rig).unavailable.begin(), (rig).unavailable.end()); \
        ASSERT_FALSE((rig).recording.empty()) << "run this test through scripts/with-audio-rig.sh (ctest does)"; \
    } while (false)

inline std::uint64_t RecordingSize(const AudioRig& rig) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(rig.recording.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

inline std::vector<std::int16_t> RecordingSamples(const AudioRig& rig, std::uint64_t fromByte) {
    std::vector<std::int16_t> samples;
    base::UniqueFile file(::CreateFileW(rig.recording.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return samples;
    LARGE_INTEGER offset{};
    offset.QuadPart = static_cast<LONGLONG>(fromByte & ~std::uint64_t{1});
    if (!::SetFilePointerEx(file.Get(), offset, nullptr, FILE_BEGIN)) return samples;
    std::int16_t block[8192];
    DWORD read = 0;
    while (::ReadFile(file.Get(), block, sizeof block, &read, nullptr) && read > 0)
        samples.insert(samples.end(), block, block + read / 2);
    return samples;
}

inline constexpr int kRecordingRate = 44100;
inline constexpr int kToneBlock = kRecordingRate / 20;  // 50 ms

// Seconds of the recording from fromByte on (skipping skipSeconds) in which a tone of about that
// frequency sounds: 50-ms blocks loud enough whose zero crossings give the frequency within 10 %.
inline double SecondsOfTone(const AudioRig& rig, std::uint64_t fromByte, double frequency, double skipSeconds = 0.0) {
    const std::vector<std::int16_t> samples = RecordingSamples(rig, fromByte);
    std::size_t start = static_cast<std::size_t>(skipSeconds * kRecordingRate);
    int blocks = 0;
    for (; start + kToneBlock <= samples.size(); start += kToneBlock) {
        double energy = 0;
        int crossings = 0;
        for (int i = 0; i < kToneBlock; ++i) {
            const double value = samples[start + i];
            energy += value * value;
            if (i > 0 && (samples[start + i - 1] < 0) != (value < 0)) ++crossings;
        }
        const double rms = std::sqrt(energy / kToneBlock);
        const double heard = crossings * 10.0;  // two crossings per period, 20 blocks per second
        if (rms > 300 && std::abs(heard - frequency) < frequency * 0.1) ++blocks;
    }
    return blocks / 20.0;
}

// Seconds of anything louder than silence from fromByte on (skipping skipSeconds).
inline double SecondsOfSignal(const AudioRig& rig, std::uint64_t fromByte, double skipSeconds = 0.0) {
    const std::vector<std::int16_t> samples = RecordingSamples(rig, fromByte);
    std::size_t start = static_cast<std::size_t>(skipSeconds * kRecordingRate);
    int blocks = 0;
    for (; start + kToneBlock <= samples.size(); start += kToneBlock) {
        double energy = 0;
        for (int i = 0; i < kToneBlock; ++i) energy += static_cast<double>(samples[start + i]) * samples[start + i];
        if (std::sqrt(energy / kToneBlock) > 300) ++blocks;
    }
    return blocks / 20.0;
}

}  // namespace vn::testing
