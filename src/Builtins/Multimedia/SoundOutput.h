#pragma once
// The system's simple sound functions as the sound builtins use them: one call each. Windows answers
// with the real calls (Win32/SoundOutputWin32.cpp); the native build has no sound, so nothing it is
// asked to play plays and every play answers false (its files are read for real).
//
// A test replaces the layer with ScopedSoundOutputOverride.
// Thread: any run thread, several at once.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "Builtins/Multimedia/SoundFiles.h"

namespace vn::scripting {

enum class SoundFileKind : std::uint8_t { Missing, Folder, File };

// MessageBeep types (the system's values).
enum class BeepType : std::uint32_t {
    Ok = 0x00000000,           // MB_OK
    Information = 0x00000040,  // MB_ICONINFORMATION
    Warning = 0x00000030,      // MB_ICONWARNING
    Error = 0x00000010,        // MB_ICONERROR
    Question = 0x00000020,     // MB_ICONQUESTION
};

class ISoundOutput {
public:
    virtual ~ISoundOutput() = default;
    // GetFileAttributesW.
    virtual SoundFileKind Probe(std::u16string_view path) = 0;
    // The file's first 12 bytes; nothing when it cannot be opened for reading or is shorter.
    virtual std::optional<std::array<std::uint8_t, kWaveHeaderSize>> ReadHeader(std::u16string_view path) = 0;
    // PlaySoundW(path, SND_FILENAME | SND_ASYNC | SND_NODEFAULT).
    virtual bool PlayFileAsync(std::u16string_view path) = 0;
    // PlaySoundW(nullptr): ends any sound the process plays through PlaySoundW.
    virtual bool StopPlaying() = 0;
    virtual bool Beep(BeepType type) = 0;
};

ISoundOutput& PlatformSoundOutput();
// A test's override, else the platform's.
ISoundOutput& CurrentSoundOutput();

class ScopedSoundOutputOverride {
public:
    explicit ScopedSoundOutputOverride(ISoundOutput& output);
    ~ScopedSoundOutputOverride();
    ScopedSoundOutputOverride(const ScopedSoundOutputOverride&) = delete;
    ScopedSoundOutputOverride& operator=(const ScopedSoundOutputOverride&) = delete;

private:
    ISoundOutput* previous_;
};

}  // namespace vn::scripting
