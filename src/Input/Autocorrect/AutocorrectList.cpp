/*
 * Holds the autocorrect list in one byte string plus small fixed-size entries, and finds the
 * correction for a typed word. Load checks each line, appends a record of lowercase key, typo and
 * correction to text_, then sorts the entries by key. Lookup lowercases the word the same way,
 * searches for the key by bisection, and settles the exact typo and letter case among the entries
 * that share it. Loading and lookup must use the same mapper and locale, so the list keeps both.
 */
#include "Input/Autocorrect/AutocorrectList.h"

#include <algorithm>
#include <array>
#include <span>

#include "Input/Autocorrect/AutocorrectLine.h"
#include "Settings/TextExpansionCaseForms.h"

namespace vn::input {
namespace {

// Room for 64 UTF-16 units at no more than 3 bytes each; a surrogate pair takes 4 bytes for its
// two units. The value also fits the single length byte stored before some keys.
constexpr std::size_t kMaxKeyBytes = 192;

// UTF-16 to UTF-8 into a fixed buffer; false for an unpaired surrogate or a result that does not fit.
bool EncodeUtf8(std::u16string_view text, std::span<char> out, std::size_t& length) {
    length = 0;
    // Returns false once the buffer is full, and the && chains below then stop at that byte.
    const auto put = [&](unsigned value) {
        if (length >= out.size()) return false;
        out[length++] = static_cast<char>(value);
        return true;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The index moves on to the low
            // half here, and the loop then steps past it.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        bool ok = true;
        if (c < 0x80) {
            ok = put(c);
        } else if (c < 0x800) {
            ok = put(0xC0 | (c >> 6)) && put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            ok = put(0xE0 | (c >> 12)) && put(0x80 | ((c >> 6) & 0x3F)) && put(0x80 | (c & 0x3F));
        } else {
            ok = put(0xF0 | (c >> 18)) && put(0x80 | ((c >> 12) & 0x3F)) && put(0x80 | ((c >> 6) & 0x3F)) &&
                 put(0x80 | (c & 0x3F));
        }
        if (!ok) return false;
    }
    return true;
}

// Byte-wise order, a prefix first.
int CompareBytes(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Decodes well-formed UTF-8 (the list holds only checked text) into a fixed buffer; false when it does
// not fit.
bool DecodeInto(std::string_view bytes, std::span<char16_t> out, std::size_t& length) {
    // The lead byte alone decides the length; continuation bytes are not checked, so this must not
    // be given unchecked text.
    length = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        char32_t c = 0;
        std::size_t n = 1;
        if (lead < 0x80) c = lead;
        else if (lead < 0xE0) c = lead & 0x1F, n = 2;
        else if (lead < 0xF0) c = lead & 0x0F, n = 3;
        else c = lead & 0x07, n = 4;
        if (i + n > bytes.size()) return false;
        for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        i += n;
        if (c >= 0x10000) {
            if (length + 2 > out.size()) return false;
            c -= 0x10000;
            // 0x1F600 less 0x10000 is 0xF600, which splits into D83D and DE00.
            out[length++] = static_cast<char16_t>(0xD800 + (c >> 10));
            out[length++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            if (length + 1 > out.size()) return false;
            out[length++] = static_cast<char16_t>(c);
        }
    }
    return true;
}

}  // namespace

AutocorrectTextServices PlatformAutocorrectTextServices() {
    return {&config::PlatformCaseMapper(), &PlatformCharacterTypes(), UserDefaultLocaleName()};
}

// The returned view points into localeName_, so it is valid only while the list lives. An empty
// name becomes no locale at all.
config::LocaleName AutocorrectList::Locale() const {
    if (localeName_.empty()) return std::nullopt;
    return std::u16string_view(localeName_);
}

// Lowercases the text and encodes it as UTF-8. A result of 0 units from the mapper counts as
// failure, and `out` is left untouched on every failure.
bool AutocorrectList::ComputeKey(std::u16string_view text, std::string& out) const {
    std::array<char16_t, kMaxTypoUnits> lower{};
    std::array<char, kMaxKeyBytes> bytes{};
    const std::size_t units = text.empty() ? 0 : mapper_->Map(config::CaseMapping::Lower, Locale(), text, lower);
    std::size_t length = 0;
    if (units == 0 || !EncodeUtf8(std::u16string_view(lower.data(), units), bytes, length)) return false;
    out.assign(bytes.data(), length);
    return true;
}

// A record in text_ has one of three layouts: the typo doubles as the key; a key of the typo's
// byte length stands before it; or a length byte and then the key stand before it. The correction
// comes last in each.
std::string_view AutocorrectList::Key(std::uint32_t index) const {
    const Entry& entry = entries_[index];
    const std::string_view at = std::string_view(text_).substr(entry.offset);
    switch (entry.keyFlags) {
        case kKeyIsTypo: return at.substr(0, entry.typoBytes);
        // The cast matters because a length above 127 would read as negative where char is signed.
        case kKeyWithLength: return at.substr(1, static_cast<unsigned char>(at[0]));
        default: return at.substr(0, entry.typoBytes);
    }
}

// Skips whatever key stands before the typo. For the typo "Teh" the record opens "tehTeh", so the
// typo starts 3 bytes in; with a length byte and a 4-byte key it would start 5 bytes in.
std::string_view AutocorrectList::Typo(std::uint32_t index) const {
    const Entry& entry = entries_[index];
    std::size_t start = entry.offset;
    if (entry.keyFlags == kKeyWithLength) start += 1 + static_cast<unsigned char>(text_[entry.offset]);
    else if (entry.keyFlags != kKeyIsTypo) start += entry.typoBytes;
    return std::string_view(text_).substr(start, entry.typoBytes);
}

std::string_view AutocorrectList::Correction(std::uint32_t index) const {
    const std::string_view typo = Typo(index);
    // The correction follows the typo directly, so its start is worked out from where the typo's
    // view lies inside text_.
    const std::size_t start = static_cast<std::size_t>(typo.data() - text_.data()) + typo.size();
    return std::string_view(text_).substr(start, entries_[index].correctionBytes);
}

AutocorrectLoadResult AutocorrectList::Load(std::string_view fileBytes) {
    return Load(fileBytes, PlatformAutocorrectTextServices());
}

// Bad lines are counted and skipped, not fatal. When no entry survives, the result carries no
// list.
AutocorrectLoadResult AutocorrectList::Load(std::string_view bytes, AutocorrectTextServices services) {
    AutocorrectLoadResult result;
    std::shared_ptr<AutocorrectList> list(new AutocorrectList());
    list->localeName_ = services.localeName.substr(0, 85);
    list->mapper_ = services.mapper ? services.mapper : &config::PlatformCaseMapper();
    list->types_ = services.types ? services.types : &PlatformCharacterTypes();
    // A leading UTF-8 byte order mark would otherwise become part of the first line's text.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    // One entry for each line feed, plus one for a last line that lacks it, capped at the limit.
    list->entries_.reserve(std::min<std::size_t>(
        static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1, kMaxEntries));
    list->text_.reserve(bytes.size());

    std::string key;
    std::uint32_t lineNumber = 0;
    const auto reject = [&] {
        ++result.rejectedLines;
        // Line numbers start at 1, so 0 can stand for no rejected line yet.
        if (result.firstRejectedLine == 0) result.firstRejectedLine = lineNumber;
    };
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = bytes.find('\n', start);
        // Worked out before `end` is adjusted, as only a line feed that was found is stepped over.
        const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        start = next;
        // Counts blank and comment lines too, so the reported number matches the line in the file.
        ++lineNumber;
        if (line.ends_with('\r')) line.remove_suffix(1);
        const AutocorrectLineCode code = CheckAutocorrectLine(line, *list->types_);
        if (code == AutocorrectLineCode::Ignored) continue;
        // Good lines beyond the entry limit are reported as rejected as well.
        if (code != AutocorrectLineCode::Valid || list->entries_.size() >= kMaxEntries) {
            reject();
            continue;
        }
        const std::size_t tab = line.find('\t');
        const std::string_view typo = line.substr(0, tab);
        const std::string_view correction = line.substr(tab + 1);
        // Dereferenced without a check because a Valid line has already passed the same decoder.
        const std::u16string typo16 = *DecodeStrictUtf8(typo);
        Entry entry;
        entry.offset = static_cast<std::uint32_t>(list->text_.size());
        // A checked typo has at most 64 units, so 192 bytes, which fits 8 bits; a correction has
        // at most 256 units, so 768 bytes, which fits 16.
        entry.typoBytes = static_cast<std::uint8_t>(typo.size());
        entry.correctionBytes = static_cast<std::uint16_t>(correction.size());
        // An already lowercase typo needs no separate key. One whose key cannot be computed is
        // filed under its own bytes.
        if (!list->ComputeKey(typo16, key) || key == typo) {
            entry.keyFlags = kKeyIsTypo;
        } else if (key.size() == typo.size()) {
            entry.keyFlags = 0;
            list->text_ += key;
        } else {
            entry.keyFlags = kKeyWithLength;
            list->text_ += static_cast<char>(key.size());
            list->text_ += key;
        }
        list->text_ += typo;
        list->text_ += correction;
        list->entries_.push_back(entry);
        // Taken before duplicates are removed, which changes nothing, as a dropped duplicate has
        // the same length as the one kept.
        list->longestTypoUnits_ = std::max(list->longestTypoUnits_, typo16.size());
    }
    // Must come before any lookup, since the bisection relies on the key order.
    list->SortAndDeduplicate();
    if (!list->entries_.empty()) result.list = std::move(list);
    return result;
}

void AutocorrectList::SortAndDeduplicate() {
    // Indexes are sorted instead of the entries, because Key and Typo read entries_ by index and
    // it must stay put during the sort.
    std::vector<std::uint32_t> order(entries_.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
        if (const int c = CompareBytes(Key(a), Key(b)); c != 0) return c < 0;
        if (const int c = CompareBytes(Typo(a), Typo(b)); c != 0) return c < 0;
        // Offsets grow in file order, so among equal typos the later line ends up last.
        return entries_[a].offset < entries_[b].offset;
    });
    // Of equal typos (adjacent, as equal typos share their key) the one later in the file stays.
    std::vector<std::uint32_t> kept;
    kept.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // With three lines for one typo the first two are skipped here and the third is kept.
        if (i + 1 < order.size() && Typo(order[i]) == Typo(order[i + 1])) continue;
        kept.push_back(order[i]);
    }
    std::vector<Entry> sorted;
    sorted.reserve(kept.size());
    // With nothing dropped, text_ and the offsets stay as they are and only the entries change
    // order.
    if (kept.size() == order.size()) {
        for (const std::uint32_t i : kept) sorted.push_back(entries_[i]);
    } else {
        std::string text;
        for (const std::uint32_t i : kept) {
            const std::string_view typo = Typo(i);
            const std::size_t end = static_cast<std::size_t>(typo.data() - text_.data()) + typo.size() +
                                    entries_[i].correctionBytes;
            Entry entry = entries_[i];
            entry.offset = static_cast<std::uint32_t>(text.size());
            // Copies the whole record, any key and length byte included, so the layout flags stay
            // true and only the offset changes.
            text.append(text_, entries_[i].offset, end - entries_[i].offset);
            sorted.push_back(entry);
        }
        // Replaced only after the loop, which still reads the old records; entries_ follows last
        // for the same reason.
        text_ = std::move(text);
    }
    entries_ = std::move(sorted);
    entries_.shrink_to_fit();
    text_.shrink_to_fit();
}

// Finds a typed word. The exact spelling is tried first over all entries with the same key, then,
// if `followCase` is set, the capitalized and upper-case forms of the stored typos.
std::optional<AutocorrectLookupHit> AutocorrectList::Lookup(std::u16string_view word, bool followCase) const {
    // Loaded typos have 2 to 64 units, so a word outside that range cannot match, and a longer one
    // would not fit the buffers.
    if (entries_.empty() || word.size() < 2 || word.size() > kMaxTypoUnits) return std::nullopt;
    std::array<char16_t, kMaxTypoUnits> lower{};
    std::array<char, kMaxKeyBytes> keyBytes{};
    const std::size_t units = mapper_->Map(config::CaseMapping::Lower, Locale(), word, lower);
    std::size_t keyLength = 0;
    if (units == 0 || !EncodeUtf8(std::u16string_view(lower.data(), units), keyBytes, keyLength)) return std::nullopt;
    const std::string_view key(keyBytes.data(), keyLength);

    // The predicate receives a reference to the element inside the vector, so its address gives
    // the index that Key needs. The result is the first entry whose key is not below the wanted
    // one.
    const auto first = std::partition_point(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        return CompareBytes(Key(static_cast<std::uint32_t>(&entry - entries_.data())), key) < 0;
    });
    // Typos that differ only in case, such as "teh" and "Teh", share a key and stand next to each
    // other.
    auto last = first;
    while (last != entries_.end() && Key(static_cast<std::uint32_t>(last - entries_.begin())) == key) ++last;
    if (first == last) return std::nullopt;

    std::array<char16_t, kMaxTypoUnits> typo{};
    std::size_t typoLength = 0;
    // A full pass of its own, so that with both "teh" and "Teh" stored, typing "Teh" gets the
    // correction written for it and not the capitalized one of "teh".
    for (auto it = first; it != last; ++it) {
        const auto index = static_cast<std::uint32_t>(it - entries_.begin());
        if (DecodeInto(Typo(index), typo, typoLength) && std::u16string_view(typo.data(), typoLength) == word)
            return AutocorrectLookupHit{index, CorrectionCaseForm::AsStored};
    }
    if (!followCase) return std::nullopt;
    for (auto it = first; it != last; ++it) {
        const auto index = static_cast<std::uint32_t>(it - entries_.begin());
        if (!DecodeInto(Typo(index), typo, typoLength)) continue;
        const std::u16string_view stored(typo.data(), typoLength);
        // For a stored "teh", "Teh" matches here and "TEH" at the next test, while a mix such as
        // "tEH" matches neither. When both forms come out the same, capitalized wins.
        if (config::CapitalizeFirstCased(stored, Locale(), *mapper_) == word)
            return AutocorrectLookupHit{index, CorrectionCaseForm::Capitalized};
        if (config::ToUpperLinguistic(stored, Locale(), *mapper_) == word)
            return AutocorrectLookupHit{index, CorrectionCaseForm::Upper};
    }
    return std::nullopt;
}

// Applies to the stored correction the case form that Lookup found. An index out of range gives an
// empty string.
std::u16string AutocorrectList::GetCorrection(std::uint32_t entry, CorrectionCaseForm caseForm) const {
    if (entry >= entries_.size()) return {};
    const auto text = DecodeStrictUtf8(Correction(entry));
    if (!text) return {};
    switch (caseForm) {
        case CorrectionCaseForm::AsStored: return *text;
        case CorrectionCaseForm::Capitalized: return config::CapitalizeFirstCased(*text, Locale(), *mapper_);
        case CorrectionCaseForm::Upper: return config::ToUpperLinguistic(*text, Locale(), *mapper_);
    }
    return *text;
}

std::size_t AutocorrectList::CountCorrectionCodePoints(std::uint32_t entry, CorrectionCaseForm caseForm) const {
    // Counted on the text with its case form applied, so the number describes exactly what
    // GetCorrection returns for the same arguments.
    return CountCodePoints(GetCorrection(entry, caseForm));
}

}  // namespace vn::input
