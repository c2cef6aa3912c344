// Moves and ordinary keys must cost the hook no allocation: every keystroke on the desktop waits for
// it. The test replaces the global allocation functions of this test program with counting ones
// (plain malloc and free underneath) and counts only while a check is running.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "Input/Hooks/HookCoreFixture.h"
#include "Input/Hotkeys/HotkeyLookup.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<int> g_allocations{0};

void* CountedAllocate(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return CountedAllocate(size); }
void* operator new[](std::size_t size) { return CountedAllocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try { return CountedAllocate(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try { return CountedAllocate(size); } catch (...) { return nullptr; }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace vn::input::testing {
namespace {

class CountAllocations {
public:
    CountAllocations() { g_allocations = 0; g_counting = true; }
    ~CountAllocations() { g_counting = false; }
    int Count() const { return g_allocations.load(); }
};

TEST(HookCoreAllocationTest, MovesAndOrdinaryKeysAllocateNothing) {
    HookFixture f;
    f.core.UnregisteredHotkeys().Publish({{'Q', config::kModifierCtrl}});
    int allocations = 0;
    {
        CountAllocations counter;
        for (int i = 0; i < 200; ++i) {
            f.Mouse(kWmMouseMove, {i, i});
            f.Key('A' + i % 26, false);
            f.Key('A' + i % 26, true);
            f.OwnKey('B', false);
            f.OwnKey('B', true);
        }
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0);

    // During a capture the moves and keys are queued into the preallocated ring.
    f.Mouse(kWmRButtonDown);
    {
        CountAllocations counter;
        for (int i = 0; i < 100; ++i) {
            f.Mouse(kWmMouseMove, {i, 2 * i});
            f.Key('C', false);
            f.Key('C', true);
        }
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0);
    f.Drain();
}

// The hotkey lookup runs inside the keyboard hook for every watched press. (A case-sensitive qualifier:
// the native build's stand-in for the system's case folding allocates, the system's does not.)
TEST(HookCoreAllocationTest, HotkeyLookupAllocatesNothing) {
    fakes::FakeWindowFacts facts;
    facts.windows[fakes::FakeHandle(1)] = {u"Untitled - Notepad", u"Notepad", 10};
    facts.images[10] = u"C:\\Windows\\notepad.exe";
    auto settings = std::make_shared<config::Settings>();
    config::ApplicationGroup notepad = fakes::Group(
        "notepad", {fakes::Qualify(config::QualifierKind::ExecutableName, config::MatchType::Exact, "notepad.exe", true)});
    config::ApplicationGroup global = fakes::GlobalGroup();
    for (int i = 0; i < 50; ++i) {
        config::Trigger trigger;
        trigger.type = config::TriggerType::Hotkey;
        trigger.hotkey.key = 'A' + i % 26;
        trigger.hotkey.modifiers = config::kModifierCtrl;
        notepad.actions.push_back(fakes::MakeAction("n" + std::to_string(i), {trigger}));
        trigger.hotkey.modifiers = config::kModifierAlt;
        global.actions.push_back(fakes::MakeAction("g" + std::to_string(i), {trigger}));
    }
    notepad.actions[3].profile_ids = {"work", "home"};
    settings->application_groups = {notepad, global};
    const auto index = ApplicationGroupIndex::Build(settings, [] {}, false, facts);
    const ActiveProfile profile{"work", 0, nullptr};
    // Warm the index's caches of the window's facts first.
    ASSERT_TRUE(FindHotkeyAction(*index, fakes::FakeHandle(1), config::HotkeyMode::Registered, {'A', config::kModifierAlt}, profile));
    int allocations = 0;
    int hits = 0;
    {
        CountAllocations counter;
        for (int i = 0; i < 100; ++i) {
            hits += FindHotkeyAction(*index, fakes::FakeHandle(1), config::HotkeyMode::Registered,
                                     {static_cast<std::uint32_t>('A' + i % 26), config::kModifierAlt}, profile)
                        ? 1 : 0;
            hits += FindHotkeyAction(*index, fakes::FakeHandle(1), config::HotkeyMode::Registered,
                                     {'D', config::kModifierCtrl}, profile) ? 1 : 0;
        }
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(hits, 200);
}

}  // namespace
}  // namespace vn::input::testing
