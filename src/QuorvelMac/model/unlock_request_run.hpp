#pragma once
// One unlock request on its way through the mailbox to the daemon and back: sealed for the
// iPhone, handed over, followed while the daemon picks it up and the iPhone answers, and its
// answer checked. Lives as a child of the model and deletes itself when the road ends.
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

#include "QuorvelMac/model/mac_lock_target.hpp"
#include "QuorvelPlatform/bridge/ble_local_bridge_requester.hpp"
#include "QuorvelShared/bridge/mac_link_configuration.hpp"
#include "QuorvelShared/support/operation_step.hpp"
#include "QuorvelShared/support/uuid.hpp"

namespace quorvel {

class MacAppModel;

class UnlockRequestRun final : public QObject {
    Q_OBJECT
public:
    // `historyRow`: the model's unlock history row that stands for this request.
    UnlockRequestRun(MacAppModel* model, MacLockTarget target, Uuid historyRow);
    // Starts the road on a later turn of the loop.
    void startLater();

private:
    // Runs one step of the road; what it throws fails this request alone.
    void guarded(const std::function<void()>& step);
    void begin();
    void deliveryConfirmed();
    void bridgeEnded(const BLELocalBridgeRequester::Result& result);
    void handleAnswer(const BLELocalPrototypeWireMessage& answer);
    // Ends the request with `text` on the lock panel, and reports it with the step it failed at.
    void fail(const std::string& text);
    // Ends the request with what `error` says: the road's own text, or the sentence for an error
    // of the platform, the stores or the cryptography (reported with its technical detail).
    void failWith(const std::exception_ptr& error);
    // Shows `text` in the panel (when it still shows this target), marks the request's history
    // row as failed and ends the request.
    void end(const std::string& text);
    // "unlock request <id> for <target> failed: ", the head of a failure's report.
    std::string failedRequest() const;
    void finish();

    QPointer<MacAppModel> model_;
    MacLockTarget target_;
    // Changed when the request ends without an approval; another request for the same target
    // has a row of its own.
    Uuid historyRow_;
    MacLinkConfiguration configuration_;
    std::string requestId_;
    Date expiresAt_{};
    OperationStep step_;
    // A child; cancelled when the road ends, so that it reports nothing more.
    QPointer<BLELocalBridgeRequester> requester_;
};

}  // namespace quorvel
