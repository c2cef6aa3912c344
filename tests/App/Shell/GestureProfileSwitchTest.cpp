// Switching the active gesture profile: which ids are accepted, what a switch does, and that the state
// file receives only the newest id when switches come faster than the save queue drains.
#include "App/Shell/GestureProfileSwitch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Shell/ProtectedFileWriteQueue.h"

namespace vn::app {
namespace {

// Records the steps in order; the state-file saves go through a real save queue that drains only when
// the test says.
class FakeHost final : public IGestureProfileSwitchHost {
public:
    FakeHost() : queue_([](ProtectedFileWriteQueue&) { return true; }) {}
    void SetActiveProfile(std::string id) override {
        activeId = id;
        steps.push_back("set " + id);
    }
    void ApplyActiveProfile() override { steps.push_back("apply " + activeId); }
    std::u16string EffectiveConfigPath() const override { return configPath; }
    void QueueProfileStateSave(std::u16string path, std::string id) override {
        steps.push_back("queue " + id);
        (void)queue_.Enqueue(SaveSlot::GestureProfile, [this, path = std::move(path), id = std::move(id)] {
            written.push_back({path, id});
        });
    }
    void Drain() { queue_.Drain(); }

    struct Write {
        std::u16string path;
        std::string id;
        bool operator==(const Write&) const = default;
    };
    std::u16string configPath = u"D:\\cfg\\config.toml";
    std::string activeId = "before";
    std::vector<std::string> steps;
    std::vector<Write> written;

private:
    ProtectedFileWriteQueue queue_;
};

config::Settings TwoProfiles() {
    config::Settings settings;
    settings.gesture_profiles = {{"work", "Work"}, {"home\xC3\xA9", "Home"}};
    return settings;
}

TEST(GestureProfileSwitchTest, AcceptsNoProfileAndIdsOfTheSettingsByteForByte) {
    struct Case {
        std::string id;
        bool accepted;
    };
    const Case cases[] = {
        {"", true},            // no profile, always
        {"work", true},
        {"home\xC3\xA9", true},
        {"Work", false},       // the name, or the id in another case, is not the id
        {"work ", false},
        {"home\x65\xCC\x81", false},  // the same text decomposed is other bytes
        {"travel", false},
    };
    const config::Settings settings = TwoProfiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        FakeHost host;
        EXPECT_EQ(SwitchActiveGestureProfile(settings, c.id, host), c.accepted);
        host.Drain();
        if (c.accepted) {
            EXPECT_EQ(host.steps, (std::vector<std::string>{"set " + c.id, "apply " + c.id, "queue " + c.id}));
            EXPECT_EQ(host.written, (std::vector<FakeHost::Write>{{u"D:\\cfg\\gesture_profile.dat", c.id}}));
        } else {
            EXPECT_TRUE(host.steps.empty());
            EXPECT_TRUE(host.written.empty());
            EXPECT_EQ(host.activeId, "before");
        }
    }
}

TEST(GestureProfileSwitchTest, ASwitchToTheActiveProfileAppliesAndWritesAgain) {
    FakeHost host;
    const config::Settings settings = TwoProfiles();
    ASSERT_TRUE(SwitchActiveGestureProfile(settings, "work", host));
    host.Drain();
    ASSERT_TRUE(SwitchActiveGestureProfile(settings, "work", host));
    host.Drain();
    EXPECT_EQ(host.steps, (std::vector<std::string>{"set work", "apply work", "queue work", "set work", "apply work",
                                                    "queue work"}));
    EXPECT_EQ(host.written.size(), 2u);
}

TEST(GestureProfileSwitchTest, QuickSwitchesWriteOnlyTheLastIdThatWasNotYetSaved) {
    FakeHost host;
    const config::Settings settings = TwoProfiles();
    ASSERT_TRUE(SwitchActiveGestureProfile(settings, "work", host));
    ASSERT_TRUE(SwitchActiveGestureProfile(settings, "", host));
    EXPECT_FALSE(SwitchActiveGestureProfile(settings, "travel", host));  // refused: no save of its own
    host.Drain();
    EXPECT_EQ(host.written, (std::vector<FakeHost::Write>{{u"D:\\cfg\\gesture_profile.dat", ""}}));
    EXPECT_EQ(host.activeId, "");
}

TEST(GestureProfileSwitchTest, WithoutAConfigurationFileTheSwitchHoldsForThisRunOnly) {
    FakeHost host;
    host.configPath.clear();
    EXPECT_TRUE(SwitchActiveGestureProfile(TwoProfiles(), "work", host));
    host.Drain();
    EXPECT_EQ(host.steps, (std::vector<std::string>{"set work", "apply work"}));
    EXPECT_TRUE(host.written.empty());
}

}  // namespace
}  // namespace vn::app
