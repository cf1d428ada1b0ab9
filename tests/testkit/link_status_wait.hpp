#pragma once

// Waiting, in a Qt test, for the Bluetooth status file that the daemon writes to say something.
#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "QuorvelShared/bridge/ble_local_connection_store.hpp"
#include "testkit/qt_wait.hpp"

namespace quorvel::testkit {

// Until the status file holds this status word and detail; a failure tells what it held.
inline ::testing::AssertionResult waitForStatus(const std::string& status,
                                                const std::string& detail) {
    std::string held = "no file";
    if (runLoopUntil([&] {
            try {
                const auto snapshot = BLELocalConnectionStore::load();
                held = snapshot ? snapshot->status.word() + " / " + snapshot->detail.value_or("")
                                : std::string("no file");
                return snapshot && snapshot->status.word() == status && snapshot->detail == detail;
            } catch (const std::exception& error) {
                held = std::string("a file that does not load: ") + error.what();
                return false;
            }
        })) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the status file holds " << held;
}

}  // namespace quorvel::testkit
