/*
 * Keeps the contents as an ordered list of format entries and answers clipboard calls from it
 * under the instance's mutex. Empty, Place, Read and NextFormat need an open count above zero; the
 * availability test, the sequence number and outside changes do not. Every change to the contents
 * adds one to the sequence number, which is what pollers compare. Staged faults are fields that
 * later Open, Place and Read calls consult.
 */
#include "Builtins/Clipboard/InMemoryClipboard.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace vn::scripting {
namespace {

// Registered format ids start where the system's do.
constexpr std::uint32_t kFirstRegisteredFormat = 0xC000;

struct NameTable {
    std::mutex mutex;
    std::map<std::u16string, std::uint32_t> ids;
};

// The static is built once, on first use, even when threads race to it.
NameTable& Names() {
    static NameTable table;
    return table;
}

}  // namespace

bool InMemoryClipboard::Open() {
    std::lock_guard lock(mutex_);
    ++openCalls_;
    // The hold is tested before the staged count, so after FailNextOpens(2) both failures remain
    // once the hold ends. Refused attempts still count as open calls.
    if (heldByOther_) return false;
    if (failOpens_ > 0) {
        --failOpens_;
        return false;
    }
    ++open_;
    mostOpen_ = std::max(mostOpen_, open_);
    return true;
}

void InMemoryClipboard::Close() {
    std::lock_guard lock(mutex_);
    // An unmatched Close is ignored: a count of -1 would make the next successful Open end at 0
    // and look closed.
    if (open_ > 0) --open_;
}

bool InMemoryClipboard::Empty() {
    std::lock_guard lock(mutex_);
    if (open_ == 0) return false;
    entries_.clear();
    // Moves even when the list was already empty.
    ++sequence_;
    return true;
}

// The caller must hold mutex_, which is not recursive. The pointer lasts only until entries_ grows
// or is cleared.
InMemoryClipboard::Entry* InMemoryClipboard::Find(std::uint32_t format) {
    for (Entry& entry : entries_) {
        if (entry.format == format) return &entry;
    }
    return nullptr;
}

bool InMemoryClipboard::Place(std::uint32_t format, std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    if (open_ == 0 || format == 0 || refused_.contains(format)) return false;
    Entry* entry = Find(format);
    // A format already present keeps its position in the listing and only its data is replaced; a
    // new one goes last.
    if (entry == nullptr) entry = &entries_.emplace_back();
    entry->format = format;
    entry->bytes.assign(bytes.begin(), bytes.end());
    entry->handle = false;
    ++sequence_;
    return true;
}

ClipboardReadOutcome InMemoryClipboard::Read(std::uint32_t format, ClipboardReadExtent extent,
                                             std::vector<std::uint8_t>& bytes) {
    std::lock_guard lock(mutex_);
    // Recorded before any check, so reads that fail are listed too.
    formatsRead_.push_back(format);
    bytes.clear();
    if (open_ == 0) return ClipboardReadOutcome::Absent;
    if (outOfMemory_.contains(format)) return ClipboardReadOutcome::OutOfMemory;
    const Entry* entry = Find(format);
    // A handle or zero-length entry reads as Absent although IsFormatAvailable still reports it.
    if (entry == nullptr || entry->handle || entry->bytes.empty()) return ClipboardReadOutcome::Absent;
    const std::vector<std::uint8_t>& block = entry->bytes;
    std::size_t size = block.size();
    switch (extent) {
        case ClipboardReadExtent::WholeBlock:
            break;
        case ClipboardReadExtent::ToFirstNulByte:
            size = static_cast<std::size_t>(std::find(block.begin(), block.end(), 0) - block.begin());
            break;
        case ClipboardReadExtent::ToFirstNulUnit:
            // Steps by whole units: bytes 41 00 00 00 give size 2, and 41 00 42 without a
            // terminator also gives 2. A leading NUL unit gives an empty Read, not Absent.
            size = 0;
            while (size + 1 < block.size() && (block[size] != 0 || block[size + 1] != 0)) size += 2;
            break;
    }
    bytes.assign(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(size));
    return ClipboardReadOutcome::Read;
}

std::uint32_t InMemoryClipboard::NextFormat(std::uint32_t format) {
    std::lock_guard lock(mutex_);
    if (open_ == 0 || entries_.empty()) return 0;
    if (format == 0) return entries_.front().format;
    // The last entry and a format not in the list both fall through to 0, ending the enumeration.
    for (std::size_t i = 0; i + 1 < entries_.size(); ++i) {
        if (entries_[i].format == format) return entries_[i + 1].format;
    }
    return 0;
}

bool InMemoryClipboard::IsFormatAvailable(std::uint32_t format) {
    std::lock_guard lock(mutex_);
    return Find(format) != nullptr;
}

std::uint32_t InMemoryClipboard::SequenceNumber() {
    std::lock_guard lock(mutex_);
    return sequence_;
}

std::uint32_t InMemoryClipboard::RegisterFormat(std::u16string_view name) {
    if (name.empty()) return 0;
    NameTable& names = Names();
    std::lock_guard lock(names.mutex);
    const auto [at, added] = names.ids.try_emplace(std::u16string(name), 0);
    // The size already includes the new name, hence the minus one: the first name gets 0xC000, the
    // second 0xC001.
    if (added) at->second = kFirstRegisteredFormat + static_cast<std::uint32_t>(names.ids.size() - 1);
    return at->second;
}

void InMemoryClipboard::FailNextOpens(int count) {
    std::lock_guard lock(mutex_);
    // Replaces any failures still pending; counts do not add up.
    failOpens_ = count;
}

void InMemoryClipboard::SetHeldByOther(bool held) {
    std::lock_guard lock(mutex_);
    heldByOther_ = held;
}

void InMemoryClipboard::RefusePlacing(std::uint32_t format) {
    std::lock_guard lock(mutex_);
    refused_.insert(format);
}

void InMemoryClipboard::FailReadingWithOutOfMemory(std::uint32_t format) {
    std::lock_guard lock(mutex_);
    outOfMemory_.insert(format);
}

void InMemoryClipboard::PutHandleFormat(std::uint32_t format) {
    std::lock_guard lock(mutex_);
    Entry* entry = Find(format);
    if (entry == nullptr) entry = &entries_.emplace_back();
    entry->format = format;
    entry->bytes.clear();
    entry->handle = true;
    ++sequence_;
}

void InMemoryClipboard::ReplaceFromOutside(std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> formats) {
    std::lock_guard lock(mutex_);
    entries_.clear();
    for (auto& [format, bytes] : formats) entries_.push_back({format, std::move(bytes), false});
    // One step however many formats arrive, unlike Empty followed by two Places, which moves the
    // number by three.
    ++sequence_;
}

std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> InMemoryClipboard::Contents() const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> contents;
    // Handle entries appear here with empty bytes.
    for (const Entry& entry : entries_) contents.emplace_back(entry.format, entry.bytes);
    return contents;
}

std::vector<std::uint32_t> InMemoryClipboard::FormatsRead() const {
    std::lock_guard lock(mutex_);
    return formatsRead_;
}

int InMemoryClipboard::OpenCalls() const {
    std::lock_guard lock(mutex_);
    return openCalls_;
}

int InMemoryClipboard::MostOpenAtOnce() const {
    std::lock_guard lock(mutex_);
    return mostOpen_;
}

bool InMemoryClipboard::IsOpen() const {
    std::lock_guard lock(mutex_);
    return open_ > 0;
}

}  // namespace vn::scripting
