// The adapter's state as the peripheral reports it, and registration after the adapter returns.
#include <gtest/gtest.h>

#include "QuorvelPlatform/bluetooth/kernel_adapters.hpp"
#include "bluez_test_support.hpp"

namespace quorvel::testing {
namespace {

// The phone's object path under the fake adapter hci0; the tests only hand it to SimulatedPhone,
// together with a number that is passed through unchanged.
const QString phone = QStringLiteral("/org/bluez/hci0/dev_AA_BB_CC_DD_EE_01");

// Drops at most one leading unknown and never a later one, so a real return to unknown is still
// caught. The vector is taken by value, so the caller's record stays whole. Example: {unknown,
// poweredOn, poweredOff} gives {poweredOn, poweredOff}; {poweredOn} and {} come back as they were.
std::vector<AdapterState> withoutFirstUnknown(std::vector<AdapterState> states) {
    if (!states.empty() && states.front() == AdapterState::unknown)
        states.erase(states.begin());
    return states;
}

TEST_F(BlueZFixture, StartsPoweredOnAndPublishes) {
    ASSERT_TRUE(waitForPublication());
    // The delegate's last report and the peripheral's own state() are checked apart, because each
    // could lag behind the other.
    EXPECT_EQ(delegate.states.back(), AdapterState::poweredOn);
    EXPECT_EQ(peripheral->state(), AdapterState::poweredOn);
}

TEST_F(BlueZFixture, PoweredOffAndBackGivesOffThenOnAndAFreshRegistration) {
    ASSERT_TRUE(waitForPublication());
    bluez->setPowered(false);
    ASSERT_TRUE(
        testkit::runLoopUntil([&] { return delegate.states.back() == AdapterState::poweredOff; }));
    // Power-off must stop advertising on the peripheral's side at once, before the fake has
    // dropped its copy.
    EXPECT_FALSE(peripheral->isAdvertising());
    // Waits until the fake holds no advertisement. Without this, the second publication awaited
    // below could be the first one still standing, not a new registration.
    ASSERT_TRUE(testkit::runLoopUntil([&] { return !bluez->advertisement(); }));
    bluez->setPowered(true);
    ASSERT_TRUE(waitForPublication(2));
    // The first report, before BlueZ answered, may be unknown.
    EXPECT_EQ(withoutFirstUnknown(delegate.states),
              (std::vector<AdapterState>{AdapterState::poweredOn, AdapterState::poweredOff,
                                         AdapterState::poweredOn}));
    // problems() gathers what the fake found wrong in the calls it received; they are joined so
    // one failure prints every complaint.
    EXPECT_TRUE(bluez->problems().isEmpty()) << bluez->problems().join("; ").toStdString();
}

TEST_F(BlueZFixture, PoweringOffEndsSubscriptionsOfUnbondedPhones) {
    ASSERT_TRUE(waitForPublication());
    SimulatedPhone simulated(*bluez, phone, 185);
    simulated.subscribe();
    ASSERT_TRUE(testkit::runLoopUntil(
        [&] { return simulated.subscribed() && delegate.subscribed.size() == 1; }));
    bluez->setPowered(false);
    // The phone never unsubscribes itself here, so the single unsubscribe the delegate sees can
    // only come from powering off.
    ASSERT_TRUE(testkit::runLoopUntil([&] { return delegate.unsubscribed.size() == 1; }));
}

TEST_F(BlueZFixture, LossAndReturnOfBlueZGiveResettingThenOnAndAFreshRegistration) {
    ASSERT_TRUE(waitForPublication());
    SimulatedPhone simulated(*bluez, phone, 185);
    simulated.subscribe();
    ASSERT_TRUE(testkit::runLoopUntil(
        [&] { return simulated.subscribed() && delegate.subscribed.size() == 1; }));

    // Once the wait for a new bluetoothd is over, the state says what this computer's kernel
    // makes true.
    const AdapterState withoutBlueZ =
        bluetooth::kernelListsAdapter() ? AdapterState::unreadable : AdapterState::unsupported;
    // The expected state comes from this host's real kernel list (kernelListsAdapter() with no
    // path), so the test holds on machines with and without an adapter.
    bluez->releaseName();
    ASSERT_TRUE(testkit::runLoopUntil([&] { return delegate.states.back() == withoutBlueZ; }));
    EXPECT_FALSE(peripheral->isAdvertising());
    ASSERT_TRUE(testkit::runLoopUntil([&] { return delegate.unsubscribed.size() == 1; }));

    bluez->claimName();
    ASSERT_TRUE(testkit::runLoopUntil([&] {
        // The fake counts registrations over its whole life, so 2 of each means the application
        // and the advertisement were registered again with the new owner, and advertising was
        // reported started a second time.
        return bluez->applicationRegistrations() == 2 && bluez->advertisementRegistrations() == 2 &&
               delegate.advertisingStarts.size() == 2;
    }));
    EXPECT_EQ(withoutFirstUnknown(delegate.states),
              (std::vector<AdapterState>{AdapterState::poweredOn, AdapterState::resetting,
                                         withoutBlueZ, AdapterState::poweredOn}));
    // The new bluetoothd knows only what we registered with it.
    EXPECT_TRUE(bluez->application().has_value());
    EXPECT_TRUE(bluez->advertisement().has_value());
    EXPECT_TRUE(bluez->problems().isEmpty()) << bluez->problems().join("; ").toStdString();
}

TEST_F(BlueZFixture, AdapterTakenAwayIsUnsupportedAndItsReturnIsOn) {
    ASSERT_TRUE(waitForPublication());
    bluez->setAdapterPresent(false);
    ASSERT_TRUE(
        testkit::runLoopUntil([&] { return delegate.states.back() == AdapterState::unsupported; }));
    bluez->setAdapterPresent(true);
    ASSERT_TRUE(
        testkit::runLoopUntil([&] { return delegate.states.back() == AdapterState::poweredOn; }));
    ASSERT_TRUE(waitForPublication(2));
}

// No FakeBlueZ is made at setup, so each test decides whether org.bluez has an owner when the
// peripheral starts, and when one appears. TearDown destroys the peripheral before the fake, calls
// takeCallsFrom on the system bus connection before resetting it, and then flushes deferred
// deletes so objects queued with deleteLater are gone before the next test.
class StartState : public ::testing::Test {
protected:
    void TearDown() override {
        peripheral.reset();
        if (bluez)
            bluez->takeCallsFrom(QDBusConnection::systemBus());
        bluez.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void start() {
        peripheral = std::make_unique<bluetooth::BlueZPeripheral>(QDBusConnection::systemBus());
        // The delegate is set after construction, so it records only reports made from here on.
        peripheral->setDelegate(&delegate);
    }
    std::unique_ptr<FakeBlueZ> bluez;
    RecordingDelegate delegate;
    std::unique_ptr<bluetooth::BlueZPeripheral> peripheral;
};

// Nothing owns org.bluez and the test's bus has nothing that could start it, as where BlueZ is
// not installed: the state is unsupported once the bus has said so, not unknown for good; and
// a bluetoothd that comes later is taken up.
TEST_F(StartState, WithoutBlueZAndNothingToStartItTheStateIsUnsupportedUntilItAppears) {
    start();
    ASSERT_TRUE(testkit::runLoopUntil([&] {
        // Waits for the first report that is not unknown. Waiting on the last report alone would
        // pass at once if unknown were the only report so far.
        return !delegate.states.empty() && delegate.states.back() != AdapterState::unknown;
    }));
    EXPECT_EQ(delegate.states.back(), AdapterState::unsupported);
    EXPECT_EQ(peripheral->state(), AdapterState::unsupported);
    // The fake takes org.bluez only after unsupported was reported, so this checks that the
    // monitor still takes up a later owner.
    bluez = std::make_unique<FakeBlueZ>(QString::fromStdString(privateSystemBusAddress));
    ASSERT_TRUE(
        testkit::runLoopUntil([&] { return delegate.states.back() == AdapterState::poweredOn; }));
}

TEST_F(StartState, TableOfFirstReports) {
    struct Case {
        const char* name;
        bool powered;
        bool present;
        bool refuse;
        AdapterState expected;
    };
    const Case cases[] = {
        {"on", true, true, false, AdapterState::poweredOn},
        {"off", false, true, false, AdapterState::poweredOff},
        {"no adapter", true, false, false, AdapterState::unsupported},
        {"access denied", true, true, true, AdapterState::unauthorized},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new fake with its own power flag, adapter presence and access refusal,
        // all set before the peripheral starts. That way the first answer the peripheral gets
        // already reflects the case.
        bluez =
            std::make_unique<FakeBlueZ>(QString::fromStdString(privateSystemBusAddress), c.powered);
        bluez->setAdapterPresent(c.present);
        bluez->setRefuseAccess(c.refuse);
        // A fresh delegate, so states left over from the previous case cannot satisfy this case's
        // wait.
        delegate = RecordingDelegate();
        start();
        ASSERT_TRUE(
            testkit::runLoopUntil([&] { return peripheral->state() != AdapterState::unknown; }));
        EXPECT_EQ(peripheral->state(), c.expected);
        ASSERT_TRUE(testkit::runLoopUntil(
            [&] { return !delegate.states.empty() && delegate.states.back() == c.expected; }));
        // Tears down in the same order as TearDown: the peripheral, then takeCallsFrom, then the
        // fake. The next case then starts with nothing owning org.bluez.
        peripheral.reset();
        bluez->takeCallsFrom(QDBusConnection::systemBus());
        bluez.reset();
    }
}

}  // namespace
}  // namespace quorvel::testing
