// The Window builtins of named values attached to windows: integers stored in the window property
// itself, texts in the process's property store (the property then holds the text's token), removal,
// and the enumeration of every property a window has, whoever set it.
#include <cstdint>
#include <optional>
#include <string>

#include "Builtins/Window/WindowBuiltinFrame.h"
#include "Builtins/Window/WindowPropertyStore.h"

namespace vn::scripting {
namespace {

// Counted in UTF-16 units: a text of 1024 units is accepted, one of 1025 fails.
constexpr std::size_t kMaxPropertyTextLength = 1024;

// Indices start at 0: with three entries 0 to 2 pass and 3 does not, and with an empty list no
// index passes. The sign is tested before the cast, which would turn a negative index into a huge
// unsigned one.
bool IndexInRange(std::int64_t index, std::size_t size) {
    return index >= 0 && static_cast<std::uint64_t>(index) < size;
}

}  // namespace

// Reads the window itself and not the store, so a property set by another program is seen too, and
// one that holds a text gives its token number. An answer of 0 can mean a stored 0, no such
// property or the null window.
BuiltinResult Bi_WindowGetPropertyInteger(std::span<const Value> args, ExecutionContext&) {
    WindowFrame frame(BuiltinId::WindowGetPropertyInteger, args, Value::Integer(0));
    if (!frame.Passed()) return frame.Take();
    const WindowHandle window = args[0].AsWindow();
    if (window == WindowHandle::Null) return frame.Take();
    const std::uintptr_t value = CurrentWindowSystem().GetProperty(window, args[1].AsText());
    return frame.Answer(Value::Integer(static_cast<std::int64_t>(value)));
}

// Goes through the store and not straight to the window, so that a text kept under the same name
// is dropped and the cleanup at exit knows which value to look for.
BuiltinResult Bi_WindowSetPropertyInteger(std::span<const Value> args, ExecutionContext&) {
    WindowFrame frame(BuiltinId::WindowSetPropertyInteger, args, Value::Bool(false));
    if (!frame.Passed()) return frame.Take();
    const WindowHandle window = args[0].AsWindow();
    if (window == WindowHandle::Null) return frame.Take();
    const bool set = ProcessWindowPropertyStore().SetIntegerProperty(
        CurrentWindowSystem(), window, args[1].AsText(), static_cast<std::uintptr_t>(args[2].AsInteger()));
    return frame.Answer(Value::Bool(set));
}

// The empty text answers for a missing property, an integer one, one changed since the text was
// stored, and a stored text that is itself empty.
BuiltinResult Bi_WindowGetPropertyText(std::span<const Value> args, ExecutionContext&) {
    WindowFrame frame(BuiltinId::WindowGetPropertyText, args, Value::Text(u""));
    if (!frame.Passed()) return frame.Take();
    const WindowHandle window = args[0].AsWindow();
    if (window == WindowHandle::Null) return frame.Take();
    std::optional<std::u16string> text =
        ProcessWindowPropertyStore().GetWindowPropertyValue(CurrentWindowSystem(), window, args[1].AsText());
    return frame.Answer(Value::Text(text ? std::move(*text) : std::u16string()));
}

BuiltinResult Bi_WindowSetPropertyText(std::span<const Value> args, ExecutionContext&) {
    WindowFrame frame(BuiltinId::WindowSetPropertyText, args, Value::Bool(false));
    if (!frame.Passed()) return frame.Take();
    // The length is tested before the window, so a text that is too long fails even for the null
    // window.
    if (args[2].AsText().size() > kMaxPropertyTextLength) return frame.Fail(base::StringId::WindowPropertyValueTooLong);
    IWindowSystem& system = CurrentWindowSystem();
    const WindowHandle window = args[0].AsWindow();
    // A stale window stops here, before the store gives out a token or counts its texts.
    if (window == WindowHandle::Null || !system.IsWindow(window)) return frame.Take();
    const PropertyStoreOutcome outcome =
        ProcessWindowPropertyStore().SetWindowPropertyValue(system, window, args[1].AsText(), args[2].AsText());
    return frame.Answer(Value::Bool(outcome == PropertyStoreOutcome::Stored));
}

// The property goes whoever set it, and for a text the answer is its token, not the text.
BuiltinResult Bi_WindowRemoveProperty(std::span<const Value> args, ExecutionContext&) {
    WindowFrame frame(BuiltinId::WindowRemoveProperty, args, Value::Integer(0));
    if (!frame.Passed()) return frame.Take();
    const WindowHandle window = args[0].AsWindow();
    if (window == WindowHandle::Null) return frame.Take();
    const std::uintptr_t removed =
        ProcessWindowPropertyStore().RemoveProperty(CurrentWindowSystem(), window, args[1].AsText());
    return frame.Answer(Value::Integer(static_cast<std::int64_t>(removed)));
}

BuiltinResult Bi_WindowGetAllProperties(std::span<const Value> args, ExecutionContext& context) {
    WindowFrame frame(BuiltinId::WindowGetAllProperties, args, Value::Integer(0));
    if (!frame.Passed()) return frame.Take();
    // Emptied before the null test, so a call for the null window leaves no entries of an earlier
    // window behind. A call that did not pass the frame has already returned and keeps the old
    // list.
    context.enumeratedWindowProperties.clear();
    const WindowHandle window = args[0].AsWindow();
    if (window == WindowHandle::Null) return frame.Take();
    // A snapshot: the two builtins below read it by index and see no later change until the next
    // enumeration.
    context.enumeratedWindowProperties = CurrentWindowSystem().Properties(window);
    return frame.Answer(Value::Integer(static_cast<std::int64_t>(context.enumeratedWindowProperties.size())));
}

BuiltinResult Bi_WindowGetEnumeratedPropertyNameAt(std::span<const Value> args, ExecutionContext& context) {
    WindowFrame frame(BuiltinId::WindowGetEnumeratedPropertyNameAt, args, Value::Text(u""));
    if (!frame.Passed()) return frame.Take();
    const std::int64_t index = args[0].AsInteger();
    if (!IndexInRange(index, context.enumeratedWindowProperties.size())) return frame.Take();
    return frame.Answer(Value::Text(context.enumeratedWindowProperties[static_cast<std::size_t>(index)].name));
}

BuiltinResult Bi_WindowGetEnumeratedPropertyValueAt(std::span<const Value> args, ExecutionContext& context) {
    WindowFrame frame(BuiltinId::WindowGetEnumeratedPropertyValueAt, args, Value::Integer(0));
    if (!frame.Passed()) return frame.Take();
    const std::int64_t index = args[0].AsInteger();
    if (!IndexInRange(index, context.enumeratedWindowProperties.size())) return frame.Take();
    const std::uintptr_t value = context.enumeratedWindowProperties[static_cast<std::size_t>(index)].value;
    return frame.Answer(Value::Integer(static_cast<std::int64_t>(value)));
}

}  // namespace vn::scripting
