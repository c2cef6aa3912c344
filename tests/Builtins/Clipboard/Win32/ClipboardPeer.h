#pragma once
// Another program on the clipboard, for the Wine tests: the test executable started again as a second
// process that runs ClipboardPeer.Serve with one command. Wine keeps what a process placed while any
// Wine process lives, so the test process reads it after the peer has ended.
//
// Commands (VN_CLIPBOARD_PEER):
//   place-foreign  CF_TEXT "ansi text", CF_HDROP of C:\a.txt, a 2x1 CF_DIB, and "Vantrel.Test.NoNul"
//                  holding 6 bytes without a NUL
//   place-rich     CF_UNICODETEXT, "HTML Format", "Rich Text Format", a 2x1 CF_DIB and an EMF
//   dump           writes every memory-block format on the clipboard to VN_CLIPBOARD_PEER_FILE, one line
//                  each: the id in decimal, a blank, the bytes in hex
//   hold           opens the clipboard with a window of its own, signals "VantrelTestClipboardHeld" and
//                  keeps it open until "VantrelTestClipboardRelease" is signalled (10 s at most)
//   copy-later     waits 200 ms, then places CF_UNICODETEXT "peer copy"
#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vn::scripting::testing {

// Starts the peer with the command and waits for it to end (for "hold", until it holds); false when
// it did not start or failed.
bool RunClipboardPeer(const wchar_t* command, const std::wstring& file = {});
// Starts the peer without waiting; the caller closes the handle.
HANDLE StartClipboardPeer(const wchar_t* command);

// The dump as format id -> bytes, read from the file the peer wrote.
std::map<std::uint32_t, std::vector<std::uint8_t>> DumpClipboardThroughPeer();

// What place-foreign and place-rich put: exact bytes, for comparing after a round trip.
std::vector<std::uint8_t> PeerDibBytes();
inline constexpr char kPeerHtml[] = "Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:0000000089\r\nEndFragment:0000000100\r\n<i>peer</i>";
inline constexpr char kPeerRtf[] = "{\\rtf1\\ansi peer}";

}  // namespace vn::scripting::testing
