/*
 * Events carrying a number in point.x are pushed into an input queue and read back, so order and
 * loss show up as plain lists of integers. The queue tests push and pop on the test thread. The
 * dispatcher tests start a worker thread that hands events to recording actions. A gate holds that
 * worker inside its first event while the test fills the queue, and Eventually waits for results
 * that arrive on the other thread. Each test that starts a worker sets up its actions before
 * StartWorker and declares the queue ahead of the dispatcher, so that the queue is destroyed
 * later.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "Input/InputEventDispatcher.h"
#include "Input/InputEventQueue.h"
#include "ManualDeadlineClock.h"
#include "Support/Eventually.h"
#include "Support/Gate.h"

namespace vn::input {
namespace {

using namespace std::chrono_literals;

// The number travels as the x coordinate of the point, where NumberOf finds it again.
InputEvent Button(int n) { return {InputTime{}, GlobalButtonEvent{{0, false, {n, 0}, nullptr}}}; }
InputEvent Move() { return {InputTime{}, CaptureMoveEvent{}}; }
InputEvent Preview(PluginPreviewAction action) { return {InputTime{}, PluginPreviewEvent{action, {}}}; }
// Gives -1 for a payload that is not a button event, so a test that tells events apart by number
// must not push -1 itself.
int NumberOf(const InputEvent& event) {
    const auto* button = std::get_if<GlobalButtonEvent>(&event.payload);
    return button ? button->point.x : -1;
}

using vn::testing::Eventually;

using ManualClock = testing::ManualDeadlineClock;

// Records what reaches it; may block on its first event, handle everything, or ask for a deadline.
class RecordingAction final : public IUserAction {
public:
    explicit RecordingAction(HandleResult answer = HandleResult::NotHandled) : answer_(answer) {}
    // The wait comes before the mutex is taken, so the test can call Seen() while the worker is
    // held here. The event is recorded only after the gate opens. passedGate_ needs no lock
    // because only the delivering thread touches it.
    HandleResult OnEvent(const InputEvent& event) override {
        if (gate && !passedGate_) {
            passedGate_ = true;
            entered.Open();
            gate->Wait();
        }
        std::lock_guard lock(mutex_);
        seen_.push_back(NumberOf(event));
        return answer_;
    }
    // Reads the deadline under the mutex, because OnDeadline may clear it.
    std::optional<InputTime> NextDeadline() override {
        std::lock_guard lock(mutex_);
        return deadline;
    }
    void OnDeadline() override {
        std::lock_guard lock(mutex_);
        ++deadlineCalls;
        // A deadline still ahead is kept, so an action called back early for another one's sake
        // asks again for the same time. With 30 ms wanted and 10 ms passed nothing changes; at 30
        // ms it is cleared, and NextDeadline stops returning a time that has passed.
        if (clock && deadline && clock->Now() >= *deadline) deadline.reset();  // its own time has come
    }
    std::vector<int> Seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    int DeadlineCalls() {
        std::lock_guard lock(mutex_);
        return deadlineCalls;
    }

    // Borrowed, and read without a lock: set it before the worker starts and keep the gate alive
    // until the worker is through it. Null means no blocking.
    testing::Gate* gate = nullptr;
    // Opened just before the wait on the gate, so a test that has waited for it knows the worker
    // is inside OnEvent and has taken its first event.
    testing::Gate entered;
    // While this is null a deadline is never cleared by OnDeadline.
    const IDeadlineClock* clock = nullptr;
    std::optional<InputTime> deadline;
    int deadlineCalls = 0;

private:
    HandleResult answer_;
    bool passedGate_ = false;
    std::mutex mutex_;
    std::vector<int> seen_;
};

// Holds the queue's lock for the whole loop, and ends at the first empty result from Pop. Events
// other than buttons show up as -1.
std::vector<int> Drain(InputEventQueue& queue) {
    std::vector<int> out;
    auto lock = queue.Acquire();
    while (auto event = queue.Pop(lock)) out.push_back(NumberOf(*event));
    return out;
}

// The end is not included: Range(2, 5) gives 2, 3, 4.
std::vector<int> Range(int from, int to) {
    std::vector<int> out;
    for (int i = from; i < to; ++i) out.push_back(i);
    return out;
}

TEST(InputEventQueue, SixHundredPressesComeOutInPushOrder) {
    InputEventQueue queue;
    for (int i = 0; i < 600; ++i) queue.Push(Button(i));
    // The ring takes the first 512 events and the overflow list the other 600 - 512 = 88. Both
    // counts are read before draining empties them.
    EXPECT_EQ(queue.RingCount(), 512u);
    EXPECT_EQ(queue.OverflowCount(), 88u);
    EXPECT_EQ(Drain(queue), Range(0, 600));
}

TEST(InputEventQueue, OverloadDropsOnlyPointerMoves) {
    InputEventQueue queue;
    for (int i = 0; i < 512; ++i) queue.Push(Button(i));
    // The ring is full from here on. The three kinds of pointer move are dropped, while the button
    // and the right-button preview go to the overflow list, which gives the count of 2.
    queue.Push(Move());
    queue.Push(Preview(PluginPreviewAction::PointerMoved));
    queue.Push({InputTime{}, RecordedMoveEvent{}});
    queue.Push(Button(512));
    queue.Push(Preview(PluginPreviewAction::RightButtonPressed));
    EXPECT_EQ(queue.OverflowCount(), 2u);
    auto lock = queue.Acquire();
    // The 512 events from the ring and the one button from the overflow list come out as 0 to 512.
    // The preview pushed after them must be the next event and the last.
    for (int i = 0; i < 513; ++i) EXPECT_EQ(NumberOf(*queue.Pop(lock)), i);
    const auto last = queue.Pop(lock);
    ASSERT_TRUE(last);
    EXPECT_EQ(std::get<PluginPreviewEvent>(last->payload).action, PluginPreviewAction::RightButtonPressed);
    EXPECT_FALSE(queue.Pop(lock));
}

TEST(InputEventQueue, ANewEventGoesBehindANonEmptyOverflowList) {
    InputEventQueue queue;
    // Fills the ring with 0 to 511 and puts 512, 513 and 514 in the overflow list.
    for (int i = 0; i < 515; ++i) queue.Push(Button(i));
    {
        auto lock = queue.Acquire();
        EXPECT_EQ(NumberOf(*queue.Pop(lock)), 0);
        EXPECT_EQ(NumberOf(*queue.Pop(lock)), 1);
    }
    queue.Push(Button(515));  // the ring has room, but the overflow list is not empty
    // Two pops leave 512 - 2 = 510 in the ring, which is not refilled from the overflow list, and
    // that list grows from 3 to 4. Had 515 taken a free ring place, it would have come out ahead
    // of 512.
    EXPECT_EQ(queue.RingCount(), 510u);
    EXPECT_EQ(queue.OverflowCount(), 4u);
    EXPECT_EQ(Drain(queue), Range(2, 516));
}

TEST(InputEventQueue, ResetFreesTheRecordsOfQueuedEvents) {
    InputEventQueue queue;
    // A shared pointer made from a null pointer and a deleter still has an owner count. That count
    // is all the test needs, so no real list is built, and the empty deleter has nothing to free.
    std::shared_ptr<const AutocorrectList> list(static_cast<const AutocorrectList*>(nullptr), [](const AutocorrectList*) {});
    const std::weak_ptr<const AutocorrectList> watch = list;
    // Two events per round make 1200, far more than the ring's 512, so Reset has to clear both the
    // ring and the overflow list.
    for (int i = 0; i < 600; ++i) {
        AutocorrectMatchEvent autocorrect{std::make_unique<AutocorrectMatchEvent::Payload>()};
        autocorrect.payload->list = list;
        queue.Push({InputTime{}, std::move(autocorrect)});
        queue.Push({InputTime{}, TextExpansionMatchEvent{std::make_unique<TextExpansionMatchEvent::Record>(
                                     TextExpansionMatchEvent::Record{u"btw", 3, 0, u' ', nullptr})}});
    }
    // With the local owner gone, only the queued events keep the list alive, so watch expires
    // exactly when the last of their records is freed.
    list.reset();
    EXPECT_FALSE(watch.expired());
    queue.Reset();  // the records of kinds 7 and 8 are freed here (ASan reports any that leak)
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(queue.RingCount() + queue.OverflowCount(), 0u);
}

TEST(InputEventDispatcher, DeliversInOrderWhileTheWorkerWasBlockedAndStopsAtTheFirstHandler) {
    InputEventQueue queue;
    testing::Gate release;
    auto first = std::make_unique<RecordingAction>(HandleResult::Handled);
    auto second = std::make_unique<RecordingAction>();
    first->gate = &release;
    // The references are taken before the pointers are moved into the dispatcher. The objects stay
    // where they are, so the test can go on reading them while the dispatcher owns them.
    RecordingAction& handler = *first;
    RecordingAction& never = *second;
    InputEventDispatcher dispatcher(queue);
    dispatcher.Append(std::move(first));
    dispatcher.Append(std::move(second));
    dispatcher.StartWorker();
    // The number -2 differs both from the 0 to 599 that follow and from the -1 that NumberOf gives
    // for other events.
    queue.Push(Button(-2));
    handler.entered.Wait();  // the worker is now blocked inside the first action
    for (int i = 0; i < 600; ++i) queue.Push(Button(i));
    release.Open();
    // That is the event that blocked the worker plus the 600 pushed while it was held.
    ASSERT_TRUE(Eventually([&] { return handler.Seen().size() == 601; }));
    std::vector<int> expected{-2};
    const std::vector<int> rest = Range(0, 600);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(handler.Seen(), expected);
    EXPECT_TRUE(never.Seen().empty());
}

// A started worker whose one action records and blocks inside its first event until the gate opens.
struct GatedWorker {
    // The gate is set before the action is handed over and the worker started, so the first event
    // is sure to find it.
    explicit GatedWorker(InputEventQueue& queue) : dispatcher(queue) {
        auto action = std::make_unique<RecordingAction>();
        action->gate = &release;
        recorder = action.get();
        dispatcher.Append(std::move(action));
        dispatcher.StartWorker();
    }
    testing::Gate release;  // first: it outlives the worker, which the dispatcher joins
    // Borrowed: the dispatcher owns the action after Append, so this is valid only as long as the
    // dispatcher is.
    RecordingAction* recorder = nullptr;
    InputEventDispatcher dispatcher;
};

TEST(InputEventDispatcher, StopDeliversWhatIsQueuedThenEnds) {
    InputEventQueue queue;
    GatedWorker worker(queue);
    queue.Push(Button(0));
    worker.recorder->entered.Wait();
    for (int i = 1; i <= 3; ++i) queue.Push(Button(i));
    // This has to return while the worker is still held, because the same thread opens the gate
    // only on the next line. Event 0 is then inside the action and 1 to 3 are still queued, and
    // all four must arrive.
    worker.dispatcher.RequestStop();
    worker.release.Open();
    ASSERT_TRUE(Eventually([&] { return worker.recorder->Seen().size() == 4; }));
    EXPECT_EQ(worker.recorder->Seen(), Range(0, 4));
}

TEST(InputEventDispatcher, AnAbandonedWorkerLeavesTheQueueToTheNextDispatcher) {
    InputEventQueue queue;
    // Kept alive for its worker, as the owner does, until the worker has ended.
    auto* stuck = new GatedWorker(queue);
    queue.Push(Button(0));
    stuck->recorder->entered.Wait();
    stuck->dispatcher.RequestStop();
    EXPECT_FALSE(stuck->dispatcher.WorkerEnded());
    // From here the old worker must take nothing more from the queue, even though it is still held
    // in its action and the next dispatcher starts beside it.
    stuck->dispatcher.Abandon();

    auto action = std::make_unique<RecordingAction>();
    RecordingAction& next = *action;
    InputEventDispatcher dispatcher(queue);
    dispatcher.Append(std::move(action));
    dispatcher.StartWorker();
    stuck->release.Open();  // the old worker comes back from its action and leaves at once
    ASSERT_TRUE(Eventually([&] { return stuck->dispatcher.WorkerEnded(); }));
    // Pushed after the new worker has started, since a starting worker discards what it finds in
    // the queue. The old one got only event 0, so 1 to 3 all belong to the new one.
    for (int i = 1; i <= 3; ++i) queue.Push(Button(i));
    ASSERT_TRUE(Eventually([&] { return next.Seen().size() == 3; }));
    EXPECT_EQ(next.Seen(), Range(1, 4));
    EXPECT_EQ(stuck->recorder->Seen(), std::vector<int>{0});
    delete stuck;  // its worker has ended: nothing uses it any more
}

TEST(InputEventDispatcher, CountsAnEventDeliveredOnlyOnceTheChainHasHandledIt) {
    InputEventQueue queue;
    queue.Push(Move());
    GatedWorker worker(queue);  // the event left from before is discarded and counts as delivered
    // Read without waiting, so the discarding must be done by the time StartWorker returns. Both
    // counts are 1 here.
    EXPECT_EQ(worker.dispatcher.DeliveredCount(), queue.PushedCount());
    for (int i = 0; i < 3; ++i) queue.Push(Button(i));
    const std::uint64_t pushed = queue.PushedCount();
    worker.recorder->entered.Wait();  // the first is taken out of the queue but not yet handled
    // Four events have been pushed, so the count must be below 4 - 2 = 2: only the discarded one
    // counts, not the button held in the action.
    EXPECT_LT(worker.dispatcher.DeliveredCount(), pushed - 2);
    worker.release.Open();
    ASSERT_TRUE(Eventually([&] { return worker.dispatcher.DeliveredCount() == pushed; }));
    EXPECT_EQ(worker.recorder->Seen(), Range(0, 3));
}

TEST(InputEventDispatcher, ANewWorkerDiscardsEventsLeftInTheQueue) {
    InputEventQueue queue;
    for (int i = 0; i < 3; ++i) queue.Push(Button(i));
    auto action = std::make_unique<RecordingAction>();
    RecordingAction& recorder = *action;
    {
        InputEventDispatcher dispatcher(queue);
        dispatcher.Append(std::move(action));
        dispatcher.StartWorker();
        // Pushed after StartWorker, so it is kept, while 0, 1 and 2 from before the start are
        // thrown away.
        queue.Push(Button(7));
        ASSERT_TRUE(Eventually([&] { return recorder.Seen().size() == 1; }));
        EXPECT_EQ(recorder.Seen(), std::vector<int>{7});
    }
}

TEST(InputEventDispatcher, CallsEveryActionBackAtTheEarliestDeadline) {
    InputEventQueue queue;
    ManualClock clock;
    auto late = std::make_unique<RecordingAction>();
    auto early = std::make_unique<RecordingAction>();
    // The actions and the dispatcher share one clock, so they agree on when a deadline has come.
    late->clock = early->clock = &clock;
    late->deadline = clock.Now() + 30ms;
    early->deadline = clock.Now() + 10ms;
    RecordingAction& lateAction = *late;
    RecordingAction& earlyAction = *early;
    InputEventDispatcher dispatcher(queue, clock);
    dispatcher.Append(std::move(late));
    dispatcher.Append(std::move(early));
    dispatcher.StartWorker();

    std::this_thread::sleep_for(20ms);  // real time passes; the manual clock does not
    EXPECT_EQ(earlyAction.DeadlineCalls(), 0);
    // The time is now the early deadline. Both actions are called, but only the early one clears
    // its deadline; the late one still has 20 ms to go.
    clock.Advance(10ms);
    ASSERT_TRUE(Eventually([&] { return earlyAction.DeadlineCalls() == 1 && lateAction.DeadlineCalls() == 1; }));
    // Leaves time for a wrong repeat to show. The earliest deadline left is the late one, so no
    // further call is due yet.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(earlyAction.DeadlineCalls(), 1);
    EXPECT_EQ(lateAction.DeadlineCalls(), 1);
    // 10 ms + 20 ms reaches the late deadline at 30 ms.
    clock.Advance(20ms);
    ASSERT_TRUE(Eventually([&] { return lateAction.DeadlineCalls() == 2; }));
    EXPECT_EQ(earlyAction.DeadlineCalls(), 2);  // every action is called, whatever it asked for
}

TEST(InputEventDispatcher, WithoutDeadlinesTheWorkerSleepsUntilAnEvent) {
    InputEventQueue queue;
    ManualClock clock;
    auto action = std::make_unique<RecordingAction>();
    RecordingAction& recorder = *action;
    InputEventDispatcher dispatcher(queue, clock);
    dispatcher.Append(std::move(action));
    dispatcher.StartWorker();
    // Even an hour on the manual clock is no reason for a callback when no action has asked for a
    // deadline.
    clock.Advance(1h);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(recorder.DeadlineCalls(), 0);
    queue.Push(Button(5));
    ASSERT_TRUE(Eventually([&] { return recorder.Seen().size() == 1; }));
    EXPECT_EQ(recorder.DeadlineCalls(), 0);
}

// Both calls must give the same object. The tests above build their own queues, so they leave
// nothing behind in this shared one.
TEST(InputEventQueue, TheProcessQueueIsOne) { EXPECT_EQ(&GetInputEventQueue(), &GetInputEventQueue()); }

}  // namespace
}  // namespace vn::input
