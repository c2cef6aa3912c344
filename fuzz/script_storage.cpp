// Random Set, Increment and Clear sequences on the persistent store against a map model, with keys and
// texts made of the awkward units of TOML and UTF-8 (quotes, line breaks, tabs, U+0000, lone and paired
// surrogates). After every step the store answers as the model; at the end the store is flushed through
// the real storage.toml text and a fresh store loads the model back (a lone surrogate in a text as
// U+FFFD; keys with one were refused).
//
// Layout: a sequence of steps. Each step: an operation byte, a key (a length byte, then one byte per
// unit picked from the alphabet), and for Set and Increment a value (a kind byte and 8 bytes, or a
// text like a key).
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "Builtins/Storage/PersistentScriptStorage.h"
#include "Storage/ScriptStorageFile.h"

namespace {

using namespace vn::scripting;

constexpr char16_t kAlphabet[] = {u'a', u'B', u'"', u'\'', u'\\', u'\n', u'\r', u'\t', u' ', u'=', u'.', u'[',
                                  u'#', u'\0', u'\x7F', u'\xE9', u'\x4E2D', u'\xFEFF', u'\xFFFF', 0xD800, 0xDC00,
                                  0xDBFF, 0xDFFF};

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Done() const { return at_ >= size_; }
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint64_t Word() {
        std::uint64_t word = 0;
        for (int i = 0; i < 8; ++i) word = word << 8 | Byte();
        return word;
    }
    std::u16string Text() {
        std::u16string text;
        const std::size_t length = Byte() % 9;
        for (std::size_t i = 0; i < length; ++i) {
            const std::uint8_t pick = Byte();
            text += kAlphabet[pick % std::size(kAlphabet)];
            // A pair now and then, so that whole astral characters occur.
            if (pick >= 0xF0) text += u"\xD83D\xDE00";
        }
        return text;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

bool WellFormed(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// What UTF-8 keeps of a text: every lone surrogate becomes U+FFFD.
std::u16string AsSaved(std::u16string text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            ++i;
        else if (unit >= 0xD800 && unit <= 0xDFFF)
            text[i] = 0xFFFD;
    }
    return text;
}

bool SameValue(const Value& a, const Value& b) {
    if (a.IsReal() && b.IsReal())
        return std::bit_cast<std::uint64_t>(a.AsReal()) == std::bit_cast<std::uint64_t>(b.AsReal()) ||
               (std::isnan(a.AsReal()) && std::isnan(b.AsReal()));
    return a == b;
}

Value ReadValue(Reader& in) {
    switch (in.Byte() % 4) {
        case 0: return Value::Bool(in.Byte() & 1);
        case 1: return Value::Integer(static_cast<std::int64_t>(in.Word()));
        case 2: return Value::Real(std::bit_cast<double>(in.Word()));
        default: return Value::Text(in.Text());
    }
}

// The model's sum, written from the rules rather than from the store's code.
std::optional<Value> ModelSum(const Value& stored, const Value& delta) {
    if (stored.IsInteger() && delta.IsInteger()) {
        const __int128 sum = static_cast<__int128>(stored.AsInteger()) + delta.AsInteger();
        if (sum > INT64_MAX || sum < INT64_MIN) return std::nullopt;
        return Value::Integer(static_cast<std::int64_t>(sum));
    }
    const auto asDouble = [](const Value& v) { return v.IsReal() ? v.AsReal() : static_cast<double>(v.AsInteger()); };
    const double sum = asDouble(stored) + asDouble(delta);
    if (!std::isfinite(sum)) return std::nullopt;
    return Value::Real(sum);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string file;
    const ScriptStorageFileAccess access{
        [&file](std::u16string_view) {
            vn::config::ScriptStorageLoadResult result;
            result.status = vn::config::ScriptStorageLoadStatus::Loaded;
            auto values = vn::config::ParseScriptStorage(file, u"");
            if (!values) {  // the store's own text must always read back
                std::fprintf(stderr, "storage.toml does not read back:\n%s\n", file.c_str());
                std::abort();
            }
            result.values = std::move(*values);
            return result;
        },
        [&file](std::u16string_view, const vn::config::PersistentValueMap& values) {
            file = vn::config::FormatScriptStorage(values);
            return true;
        }};
    PersistentScriptStorage store(access);
    if (store.Load(u"storage.toml", [] {}) != vn::config::ScriptStorageLoadStatus::Loaded) std::abort();
    std::map<std::u16string, Value> model;

    Reader in(data, size);
    for (int step = 0; step < 64 && !in.Done(); ++step) {
        const std::uint8_t op = in.Byte() % 4;
        const std::u16string key = in.Text();
        const auto found = model.find(key);
        switch (op) {
            case 0: {  // Set
                const Value value = ReadValue(in);
                const StorageStatus status = store.Set(key, value);
                const StorageStatus expected = WellFormed(key) ? StorageStatus::Ok : StorageStatus::KeyNotWellFormed;
                if (status != expected) std::abort();
                if (status == StorageStatus::Ok) model[key] = value;
                break;
            }
            case 1: {  // Increment by an Integer or a Real
                const std::uint8_t kind = in.Byte();
                const std::uint64_t bits = in.Word();
                const Value delta = kind & 1 ? Value::Real(std::bit_cast<double>(bits))
                                             : Value::Integer(static_cast<std::int64_t>(bits));
                Value sum = Value::Text(u"unset");
                const StorageStatus status = store.Increment(key, delta, sum);
                if (!WellFormed(key)) {
                    if (status != StorageStatus::KeyNotWellFormed) std::abort();
                    break;
                }
                const Value stored = found != model.end() ? found->second : Value::Integer(0);
                if (!stored.IsInteger() && !stored.IsReal()) {
                    if (status != StorageStatus::NotANumber) std::abort();
                    break;
                }
                const std::optional<Value> expected = ModelSum(stored, delta);
                if (!expected) {
                    if (status != StorageStatus::OutOfRange) std::abort();
                    break;
                }
                if (status != StorageStatus::Ok || !SameValue(sum, *expected)) std::abort();
                model[key] = *expected;
                break;
            }
            case 2:  // Clear
                store.Clear(key);
                if (found != model.end()) model.erase(found);
                break;
            default:  // Clear all, rarely
                if (key.size() == 8) {
                    store.ClearAll();
                    model.clear();
                }
                break;
        }
        if (store.Count() != model.size()) std::abort();
        if (!SameValue(store.Get(key), model.count(key) ? model[key] : Value::Integer(0))) std::abort();
    }

    if (!store.Flush()) std::abort();
    PersistentScriptStorage fresh(access);
    if (fresh.Load(u"storage.toml", [] {}) != vn::config::ScriptStorageLoadStatus::Loaded) std::abort();
    if (fresh.Count() != model.size()) std::abort();
    for (const auto& [key, value] : model) {
        const Value expected = value.IsText() ? Value::Text(AsSaved(value.AsText())) : value;
        if (!SameValue(fresh.Get(key), expected)) std::abort();
    }
    return 0;
}
