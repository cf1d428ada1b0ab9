// What bluetoothd reads of our application and advertisement.
#include <gtest/gtest.h>

#include <QDBusObjectPath>

#include "bluez_test_support.hpp"

namespace quorvel::testing {
namespace {

namespace bluez = bluetooth::bluez;

QString lower(std::string_view text) {
    return QString::fromUtf8(text.data(), text.size()).toLower();
}

TEST_F(BlueZFixture, RegisteredTreeHoldsExactlyTheServiceAndItsTwoCharacteristics) {
    ASSERT_TRUE(waitForPublication());
    EXPECT_EQ(delegate.servicesAdded, (std::vector<std::optional<std::string>>{std::nullopt}));
    // One answer from the delegate holding no error text means the single service publication
    // succeeded.
    const auto& app = *bluez->application();
    // Exactly three objects are expected: the service, the notify characteristic and the write
    // characteristic. Any descriptor or second service would change the count and fail here.
    ASSERT_EQ(app.objects.size(), 3);
    const auto service = app.objects.value(QDBusObjectPath(app.servicePath));
    // The service object carries the GATT service interface and nothing else, so its key list must
    // equal that single name.
    ASSERT_EQ(service.keys(), QStringList{bluez::gattServiceInterface});
    const QVariantMap serviceProperties = service.value(bluez::gattServiceInterface);
    // The layout's UUID may use any case, but the registered properties are compared with its
    // lowercased form, so the registered value must be lower case.
    EXPECT_EQ(serviceProperties.value("UUID").toString(), lower(delegate.layout.serviceUUID));
    EXPECT_EQ(serviceProperties.value("Primary").toBool(), true);

    const QVariantMap notify = app.objects.value(QDBusObjectPath(app.notifyPath))
                                   .value(bluez::gattCharacteristicInterface);
    EXPECT_EQ(notify.value("UUID").toString(), lower(BLELocalPrototypeUUIDs::macToIOS));
    EXPECT_EQ(notify.value("Flags").toStringList(), QStringList{"notify"});
    // Only the notify characteristic may carry NotifyAcquired. The write characteristic is checked
    // below for its absence.
    EXPECT_TRUE(notify.contains("NotifyAcquired"));
    // The Service property must point back to the registered service path; this is what ties the
    // characteristic to its parent.
    EXPECT_EQ(qvariant_cast<QDBusObjectPath>(notify.value("Service")).path(), app.servicePath);

    const QVariantMap write =
        app.objects.value(QDBusObjectPath(app.writePath)).value(bluez::gattCharacteristicInterface);
    EXPECT_EQ(write.value("UUID").toString(), lower(BLELocalPrototypeUUIDs::iosToMac));
    // Only "write": with write-without-response bluetoothd would drop our answers.
    EXPECT_EQ(write.value("Flags").toStringList(), QStringList{"write"});
    EXPECT_FALSE(write.contains("NotifyAcquired"));
    EXPECT_EQ(qvariant_cast<QDBusObjectPath>(write.value("Service")).path(), app.servicePath);

    // The notify characteristic comes first under the service.
    EXPECT_LT(app.notifyPath, app.writePath);
    // When problems() is not empty, its entries are joined with "; " into the failure message so
    // the recorded cause shows in the test log.
    EXPECT_TRUE(bluez->problems().isEmpty()) << bluez->problems().join("; ").toStdString();
}

TEST_F(BlueZFixture, AdvertisementIsConnectableWithTheServiceUuidAlone) {
    ASSERT_TRUE(waitForPublication());
    // A single answer with no error text means one advertisement start, and it succeeded.
    EXPECT_EQ(delegate.advertisingStarts, (std::vector<std::optional<std::string>>{std::nullopt}));
    EXPECT_TRUE(peripheral->isAdvertising());
    const QVariantMap properties = bluez->advertisement()->properties;
    EXPECT_EQ(properties.value("Type").toString(), "peripheral");
    EXPECT_EQ(properties.value("ServiceUUIDs").toStringList(),
              QStringList{lower(delegate.layout.serviceUUID)});
    // QVariantMap is a QMap, so keys() come back in ascending order. "ServiceUUIDs" sorts before
    // "Type", and any third property, such as a local name, would make the lists differ.
    EXPECT_EQ(properties.keys(), (QStringList{"ServiceUUIDs", "Type"}));
}

TEST_F(BlueZFixture, StoppingAdvertisingAndRemovingServicesUnregistersBoth) {
    ASSERT_TRUE(waitForPublication());
    peripheral->stopAdvertising();
    peripheral->removeAllServices();
    // isAdvertising() turns false at once, but the unregistrations reach the bus side only while
    // the event loop runs. Hence the loop waits until the application and the advertisement are
    // both gone.
    EXPECT_FALSE(peripheral->isAdvertising());
    ASSERT_TRUE(
        testkit::runLoopUntil([&] { return !bluez->application() && !bluez->advertisement(); }));
}

TEST_F(BlueZFixture, NewIdentityReplacesTheRegisteredApplication) {
    ASSERT_TRUE(waitForPublication());
    const GattServiceLayout next = testLayout("mac_other");
    peripheral->removeAllServices();
    peripheral->addService(next);
    // The count includes the registration made during publication, so 2 means exactly one further
    // RegisterApplication. application() then holds the replacement, whose UUID must be that of
    // the new layout.
    ASSERT_TRUE(testkit::runLoopUntil([&] { return bluez->applicationRegistrations() == 2; }));
    const auto& app = *bluez->application();
    EXPECT_EQ(app.objects.value(QDBusObjectPath(app.servicePath))
                  .value(bluez::gattServiceInterface)
                  .value("UUID")
                  .toString(),
              lower(next.serviceUUID));
    EXPECT_TRUE(bluez->problems().isEmpty()) << bluez->problems().join("; ").toStdString();
}

// A service or an advertisement that cannot be published is answered with a sentence for the
// user, which the daemon writes into the Bluetooth status; the cause, in BlueZ's or our words,
// goes to standard error.
TEST_F(BlueZFixture, PublishingThatFailsIsAnsweredForTheUserAndItsCauseReported) {
    const std::string serviceText = "BluetoothのサービスをBlueZに登録できませんでした";
    const std::string advertisingText = "Bluetoothのアドバタイズを開始できませんでした";
    // answer refers to one of the two sentences above, which outlive the cases array; report is
    // text that must appear somewhere in standard error.
    struct Case {
        const char* name;
        bool poweredOff;
        bool advertise;  // else the service is added
        GattServiceLayout layout;
        const std::string& answer;
        std::string report;
    };
    GattServiceLayout refused = testLayout();
    refused.serviceUUID = "00001800-0000-1000-8000-00805f9b34fb";  // bluetoothd keeps this one
    // The first two cases power the adapter off. The third keeps it on and asks for a UUID that
    // bluetoothd refuses, so its report ends after the error name, where BlueZ's own message text
    // begins.
    const Case cases[] = {
        {"a service while powered off", true, false, testLayout(), serviceText,
         "quorvel.bluez: cannot register the GATT application: the adapter is not powered on\n"},
        {"advertising while powered off", true, true, testLayout(), advertisingText,
         "quorvel.bluez: cannot advertise: the adapter is not powered on\n"},
        {"a service BlueZ refuses", false, false, refused, serviceText,
         "quorvel.bluez: BlueZ refused RegisterApplication: org.bluez.Error.Failed: "},
    };
    // The fixture's own publication must finish first, so each case below starts from a published
    // service and advertisement.
    ASSERT_TRUE(waitForPublication());
    delegate.publishing = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Waiting for the peripheral's state makes sure it has seen the power change before the
        // call, so the failure comes from the power state and not from a race.
        bluez->setPowered(!c.poweredOff);
        const AdapterState state =
            c.poweredOff ? AdapterState::poweredOff : AdapterState::poweredOn;
        ASSERT_TRUE(testkit::runLoopUntil([&] { return peripheral->state() == state; }));
        // answers is a reference into the delegate, so it grows as answers arrive; before records
        // its size so that exactly one new answer is awaited.
        const auto& answers = c.advertise ? delegate.advertisingStarts : delegate.servicesAdded;
        const std::size_t before = answers.size();
        ::testing::internal::CaptureStderr();
        if (c.advertise) {
            peripheral->startAdvertising(c.layout.serviceUUID);
        } else {
            peripheral->addService(c.layout);
        }
        // GetCapturedStderr runs before ASSERT_TRUE so the capture is always ended, even when the
        // assertion returns early.
        const bool answered = testkit::runLoopUntil([&] { return answers.size() == before + 1; });
        const std::string errors = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(answered);
        EXPECT_EQ(answers.back(), c.answer);
        // find rather than equality, because standard error may hold other lines, and the third
        // report is only a prefix of what is written.
        EXPECT_NE(errors.find(c.report), std::string::npos) << errors;
    }
}

}  // namespace
}  // namespace quorvel::testing
