#pragma once
// The one routine through which the program replaces a whole file so that a reader, a crash or a power
// loss sees either the complete old file or the complete new one, never a mixture: the bytes go to a
// temporary file beside the target (same folder, so the last step is a rename within one volume), which
// is flushed and then moved over the target in one rename (tried again for up to about 200 ms while
// someone holds the target open for reading). On failure the temporary file is deleted and the target
// keeps its old contents (or stays absent); only a process that dies part-way leaves a ".write-tmp" file
// behind, which nothing ever reads.
//
// Thread: any. Two writes, even of one target, never share a temporary file.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vn::config {

// True when the target now holds exactly the bytes. Missing parent folders are created. noFlush skips
// the flush and write-through (for files that trade durability for speed); everything else flushes.
bool WriteFileAtomically(std::u16string_view target, std::string_view bytes, bool noFlush = false);

// The same, for a file that must not exist yet: the final rename never replaces a file, and is not tried
// again. False (nothing changed) when the target exists by then.
bool CreateFileAtomically(std::u16string_view target, std::string_view bytes);

// Deletes the temporary files that writes killed part-way left in the folder, and the edit session's
// snapshots a crash left: files so named whose last write is older than this process (one of this
// process is never touched). Returns how many went.
std::size_t SweepLeftoverTemporaryFiles(std::u16string_view folder);

// The counter value the next write will use in its temporary file's name.
std::uint32_t PeekAtomicWriteCounter();

}  // namespace vn::config
