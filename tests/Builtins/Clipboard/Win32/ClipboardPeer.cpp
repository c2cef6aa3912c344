/*
 * Lets a test have a second process act on the clipboard and learn how that went. The starting
 * functions run this executable again with a command in environment variables; the Serve test
 * there picks the matching helper, and its failure reaches RunClipboardPeer as a non-zero exit
 * code. Larger results travel outside the exit code: placed data stays on the clipboard, a dump
 * goes through a temporary file, and holding is signalled by named events. Each helper opens and
 * closes the clipboard itself, and PlaceBlock works only between the two.
 */
#include "ClipboardPeer.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Support/Win32/SelfChildProcess.h"

namespace vn::scripting::testing {
namespace {

std::wstring Environment(const wchar_t* name) {
    wchar_t value[1024];
    const DWORD length = ::GetEnvironmentVariableW(name, value, 1024);
    // For a value that does not fit, the call returns the size needed, so a length of 1024 or more
    // means the buffer holds no usable text. Unset and too long both give an empty string.
    return length == 0 || length >= 1024 ? std::wstring() : std::wstring(value, length);
}

bool PlaceBlock(UINT format, const void* bytes, std::size_t size) {
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (block == nullptr) return false;
    std::memcpy(::GlobalLock(block), bytes, size);
    ::GlobalUnlock(block);
    // On success the system owns the block and it must not be freed here; only a refused block is
    // still ours.
    if (::SetClipboardData(format, block) != nullptr) return true;
    ::GlobalFree(block);
    return false;
}

bool PlaceForeign() {
    if (!::OpenClipboard(nullptr)) return false;
    ::EmptyClipboard();
    bool ok = PlaceBlock(CF_TEXT, "ansi text", 10);
    std::vector<std::uint8_t> drop(sizeof(DROPFILES));
    auto* header = reinterpret_cast<DROPFILES*>(drop.data());
    // pFiles is the offset from the start of the structure to the file list, which follows
    // directly. The header is filled in before the insert below, since growing the vector may move
    // it and leave this pointer dangling.
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    // The list needs a NUL after each path and one more at its end: the written \0 and the
    // literal's own. That makes 8 + 2 units, 20 bytes.
    const wchar_t files[] = L"C:\\a.txt\0";
    const auto* fileBytes = reinterpret_cast<const std::uint8_t*>(files);
    drop.insert(drop.end(), fileBytes, fileBytes + sizeof files);
    // The call stands left of && so that it runs even after an earlier format failed.
    ok = PlaceBlock(CF_HDROP, drop.data(), drop.size()) && ok;
    const std::vector<std::uint8_t> dib = PeerDibBytes();
    ok = PlaceBlock(CF_DIB, dib.data(), dib.size()) && ok;
    ok = PlaceBlock(::RegisterClipboardFormatW(L"Vantrel.Test.NoNul"), "abcdef", 6) && ok;
    ::CloseClipboard();
    return ok;
}

bool PlaceRich() {
    if (!::OpenClipboard(nullptr)) return false;
    ::EmptyClipboard();
    bool ok = PlaceBlock(CF_UNICODETEXT, L"peer text", sizeof L"peer text");
    // The header of kPeerHtml is 89 bytes and its fragment 11, matching the offsets 89 and 100 it
    // states. The sizeof includes the NUL.
    ok = PlaceBlock(::RegisterClipboardFormatW(L"HTML Format"), kPeerHtml, sizeof kPeerHtml) && ok;
    ok = PlaceBlock(::RegisterClipboardFormatW(L"Rich Text Format"), kPeerRtf, sizeof kPeerRtf) && ok;
    const std::vector<std::uint8_t> dib = PeerDibBytes();
    ok = PlaceBlock(CF_DIB, dib.data(), dib.size()) && ok;
    HDC metafile = ::CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    ::Rectangle(metafile, 0, 0, 10, 10);
    HENHMETAFILE emf = ::CloseEnhMetaFile(metafile);
    // An enhanced metafile is passed as its own handle, not as a memory block, so PlaceBlock can't
    // be used.
    ok = emf != nullptr && ::SetClipboardData(CF_ENHMETAFILE, emf) != nullptr && ok;
    ::CloseClipboard();
    return ok;
}

bool Dump(const std::wstring& path) {
    if (!::OpenClipboard(nullptr)) return false;
    std::ostringstream out;
    for (UINT format = ::EnumClipboardFormats(0); format != 0; format = ::EnumClipboardFormats(format)) {
        // These formats hand out graphics handles, or a structure holding one, so their bytes
        // would mean nothing in another process.
        if (format == CF_BITMAP || format == CF_METAFILEPICT || format == CF_ENHMETAFILE || format == CF_PALETTE) continue;
        HANDLE data = ::GetClipboardData(format);
        if (data == nullptr) continue;
        // GlobalSize can exceed the size asked for at allocation, so a dumped block may have extra
        // bytes at its end.
        const SIZE_T size = ::GlobalSize(data);
        const auto* bytes = static_cast<const std::uint8_t*>(::GlobalLock(data));
        if (bytes == nullptr) continue;
        out << format << ' ';
        for (SIZE_T i = 0; i < size; ++i) {
            char hex[3];
            // Always two digits, because the reader splits the line into pairs without separators.
            std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
            out << hex;
        }
        out << '\n';
        ::GlobalUnlock(data);
    }
    ::CloseClipboard();
    std::ofstream file(std::filesystem::path(path), std::ios::binary);
    file << out.str();
    return static_cast<bool>(file);
}

bool Hold() {
    HWND window = ::CreateWindowExW(0, L"STATIC", L"clipboard holder", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (window == nullptr || !::OpenClipboard(window)) return false;
    // Both events are manual-reset and found by name. Held is set only once the clipboard is open
    // and stays set, so a process that starts waiting later still sees it.
    HANDLE held = ::CreateEventW(nullptr, TRUE, FALSE, L"VantrelTestClipboardHeld");
    HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, L"VantrelTestClipboardRelease");
    ::SetEvent(held);
    ::WaitForSingleObject(release, 10'000);
    ::CloseClipboard();
    ::DestroyWindow(window);
    ::CloseHandle(held);
    ::CloseHandle(release);
    return true;
}

bool CopyLater() {
    ::Sleep(200);
    if (!::OpenClipboard(nullptr)) return false;
    ::EmptyClipboard();
    const bool ok = PlaceBlock(CF_UNICODETEXT, L"peer copy", sizeof L"peer copy");
    ::CloseClipboard();
    return ok;
}

}  // namespace

std::vector<std::uint8_t> PeerDibBytes() {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 2;
    header.biHeight = 1;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    // 40 bytes of header and one row of two 4-byte pixels, 48 in all. Rows are padded to 4 bytes,
    // which 32-bit pixels always meet. Each pixel is stored blue, green, red, unused.
    std::vector<std::uint8_t> bytes(sizeof header + 8);
    std::memcpy(bytes.data(), &header, sizeof header);
    const std::uint8_t pixels[8] = {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0};
    std::memcpy(bytes.data() + sizeof header, pixels, 8);
    return bytes;
}

HANDLE StartClipboardPeer(const wchar_t* command) {
    return vn::testing::StartSelfAsChild(L"ClipboardPeer.Serve", {{L"VN_CLIPBOARD_PEER", command}});
}

bool RunClipboardPeer(const wchar_t* command, const std::wstring& file) {
    HANDLE process = vn::testing::StartSelfAsChild(
        L"ClipboardPeer.Serve", {{L"VN_CLIPBOARD_PEER", command}, {L"VN_CLIPBOARD_PEER_FILE", file}});
    if (process == nullptr) return false;
    const bool ended = ::WaitForSingleObject(process, 20'000) == WAIT_OBJECT_0;
    // Starts as a failure in case the exit code can't be read. The wait's result is checked too,
    // since a process still running has no real exit code.
    DWORD code = 1;
    ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
    return ended && code == 0;
}

std::map<std::uint32_t, std::vector<std::uint8_t>> DumpClipboardThroughPeer() {
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"vantrel-clipboard-dump-" + std::to_wstring(::GetCurrentProcessId()) + L".txt";
    std::map<std::uint32_t, std::vector<std::uint8_t>> formats;
    // A failed peer gives an empty map, the same as an empty clipboard.
    if (!RunClipboardPeer(L"dump", path)) return formats;
    std::ifstream file{std::filesystem::path(path)};
    std::string line;
    while (std::getline(file, line)) {
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        std::vector<std::uint8_t> bytes;
        // For "13 6100" the blank is at 2, so the pairs at 3 and 5 give 0x61 and 0x00. A block of
        // no bytes leaves an empty vector under its id.
        for (std::size_t i = blank + 1; i + 1 < line.size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
        formats[static_cast<std::uint32_t>(std::stoul(line.substr(0, blank)))] = std::move(bytes);
    }
    // Windows would refuse to delete the file while this stream has it open.
    file.close();
    ::DeleteFileW(path.c_str());
    return formats;
}

// The peer's side: does nothing in an ordinary test run.
TEST(ClipboardPeer, Serve) {
    const std::wstring command = Environment(L"VN_CLIPBOARD_PEER");
    if (command.empty()) GTEST_SKIP() << "runs only as the clipboard peer";
    // Stays false for an unknown command, so a misspelt one fails instead of passing silently.
    bool ok = false;
    if (command == L"place-foreign") ok = PlaceForeign();
    else if (command == L"place-rich") ok = PlaceRich();
    else if (command == L"dump") ok = Dump(Environment(L"VN_CLIPBOARD_PEER_FILE"));
    else if (command == L"hold") ok = Hold();
    else if (command == L"copy-later") ok = CopyLater();
    EXPECT_TRUE(ok) << "peer command failed";
}

}  // namespace vn::scripting::testing
