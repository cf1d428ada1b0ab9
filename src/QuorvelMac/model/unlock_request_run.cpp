/*
 * Drives one unlock request as a self-deleting child of the model. begin() takes a copy of the
 * link configuration, registers the request in the model's pending maps, seals it and hands it to
 * a BLELocalBridgeRequester. The requester's two callbacks lead to deliveryConfirmed() and
 * bridgeEnded(), and an answer is checked in handleAnswer(). Each step runs inside guarded(), so
 * anything thrown reaches failWith(), which sorts the road's own UnlockFailure texts from other
 * errors. Every exit meets in finish(); failures pass first through end(), which clears this
 * request's model entries and marks the overlay and the history row failed.
 */
#include "QuorvelMac/model/unlock_request_run.hpp"

#include <QTimer>
#include <optional>
#include <stdexcept>
#include <variant>

#include "QuorvelMac/model/failure_wording.hpp"
#include "QuorvelMac/model/mac_app_model.hpp"
#include "QuorvelPlatform/logging/log_categories.hpp"
#include "QuorvelShared/bridge/ble_local_bridge_hand_over.hpp"
#include "QuorvelShared/bridge/mac_link_configuration_store.hpp"
#include "QuorvelShared/bridge/unlock_answer_check.hpp"
#include "QuorvelShared/bridge/unlock_request_sealing.hpp"
#include "QuorvelShared/unlockstate/linked_unlock_revision_state_store.hpp"

namespace quorvel {

namespace unlockTexts {
const char* const pairingRequired = "iPhoneとのBluetoothペアリングが必要です";
const char* const cancelled = "iPhoneで解除申請を破棄しました";
const char* const invalidRequest = "解除申請を作成できませんでした";
const char* const incompleteApproval = "iPhoneからの承認データが不足しています";
const char* const invalidApprovalSignature = "iPhoneからの承認を確認できませんでした";
const char* const bridgeNotRunning =
    "MacアプリのBluetooth連携が起動していません。Macアプリを開き直してください";
const char* const timeout = "iPhoneからの承認がタイムアウトしました";
}  // namespace unlockTexts

namespace {

// A failure of the road, carrying the text the lock panel shows.
struct UnlockFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The linked-unlock checks have no text of their own; the panel names the case.
UnlockFailure linkedUnlockFailure(const char* caseName) {
    // handleAnswer passes one of three case names; "staleRevision", for example, gives a text
    // ending in "(MacLinkedUnlockError.staleRevision)".
    return UnlockFailure(std::string("操作を完了できませんでした。(MacLinkedUnlockError.") +
                         caseName + ")");
}

// The target as the iPhone is told about it.
UnlockRequestTarget describedForTheIPhone(const MacLockTarget& target) {
    // Any kind other than macApp is described to the iPhone as a web domain.
    const TargetType type =
        target.kind == MacLockTarget::Kind::macApp ? TargetType::macApp : TargetType::webDomain;
    return {target.id, type, target.displayName, target.effectivePolicy()};
}

}  // namespace

// The model is the parent, so the run dies with the model if the model goes first; model_ is a
// QPointer, which is why each later step checks it.
UnlockRequestRun::UnlockRequestRun(MacAppModel* model, MacLockTarget target, Uuid historyRow)
    : QObject(model), model_(model), target_(std::move(target)), historyRow_(historyRow) {}

void UnlockRequestRun::startLater() {
    // The zero-delay timer defers begin() to the event loop, so the caller returns before any
    // overlay change or failure. With this as context, a run deleted before the timer fires never
    // begins.
    QTimer::singleShot(0, this, [this] { guarded([this] { begin(); }); });
}

void UnlockRequestRun::guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (...) {
        // A throw from any step, including the bridge callbacks, fails this request alone and
        // never escapes into the event loop.
        failWith(std::current_exception());
    }
}

void UnlockRequestRun::begin() {
    // The model is gone, so nothing of it is touched; the run only cleans itself up.
    if (!model_)
        return finish();
    // This copy serves the whole request; a later change of the link does not reach it.
    step_ = {"taking the link configuration", MacLinkConfigurationStore::filePath()};
    const auto configuration = model_->macLinkConfiguration();
    // Failing here comes before any request id exists, so the report reads "(not made)".
    if (!configuration || !configuration->isUsableForUnlockRequests())
        return fail(unlockTexts::pairingRequired);
    configuration_ = *configuration;
    try {
        requestId_ = newUnlockRequestId();
        // From here on, every failure path passes through end(), whose forgetRequest(requestId_)
        // removes these pending entries again.
        model_->pendingUnlockTargetsByRequestId_[requestId_] = target_.id;
        const SealedUnlockRequest sealed = sealUnlockRequest(
            requestId_, describedForTheIPhone(target_), configuration_, model_->now(), step_);
        model_->pendingRemoteOpenBatchIdsByRequestId_[requestId_] = sealed.sentBatchIds;
        expiresAt_ = sealed.expiresAt;
        model_->updateOverlay(target_, LockOverlayState::Status::confirmingIPhoneDelivery());
        auto request =
            BLELocalBridgeHandOver::requestCarrying(sealed.message, sealed.lifetimeSeconds);
        // A missing request throws the road's own text, which failWith() shows on the panel as it
        // stands.
        if (!request)
            throw UnlockFailure(unlockTexts::invalidRequest);
        requester_ =
            new BLELocalBridgeRequester(std::move(*request),
                                        {[this] { guarded([this] { deliveryConfirmed(); }); },
                                         [this](const BLELocalBridgeRequester::Result& result) {
                                             // The result is captured by reference, which holds
                                             // because guarded() runs the lambda at once, within
                                             // the callback.
                                             guarded([this, &result] { bridgeEnded(result); });
                                         }},
                                        this);
    } catch (...) {
        // Returning here keeps start() from running on a requester that was never made. A throw
        // from start() itself reaches the guarded() around begin().
        return failWith(std::current_exception());
    }
    requester_->start();
}

void UnlockRequestRun::deliveryConfirmed() {
    if (!model_)
        return finish();
    // The overlay now counts down to the expiry that sealing fixed.
    model_->updateOverlay(target_, LockOverlayState::Status::waitingForIPhone(expiresAt_));
}

void UnlockRequestRun::bridgeEnded(const BLELocalBridgeRequester::Result& result) {
    if (!model_)
        return finish();
    // The requester's step replaces ours, so a failure report names the bridge's own stage.
    step_ = requester_->step();
    // The result holds either an exception from the bridge or an outcome of the wait.
    if (const auto* error = std::get_if<std::exception_ptr>(&result))
        return failWith(*error);
    const auto& outcome = std::get<BLELocalBridgeWait::Outcome>(result);
    using Kind = BLELocalBridgeWait::Outcome::Kind;
    switch (outcome.kind) {
        case Kind::answered:
            // What handleAnswer throws is caught by the guarded() wrapping this callback.
            return handleAnswer(*outcome.message);
        case Kind::failed:
            // The status file says why Bluetooth cannot be used; the daemon wrote it before it
            // failed the request, so it is read now rather than at its notification.
            model_->refreshBluetoothStatus();
            return fail(failureTexts::bridgeFailure(outcome.error, model_->bluetoothStatus()));
        case Kind::emptyAnswer:
            return fail(unlockTexts::incompleteApproval);
        case Kind::notRunning:
            return fail(unlockTexts::bridgeNotRunning);
        case Kind::timedOut:
            return fail(unlockTexts::timeout);
    }
}

void UnlockRequestRun::handleAnswer(const BLELocalPrototypeWireMessage& answer) {
    step_ = {"checking the iPhone's answer", {}};
    const UnlockAnswerCheck check = checkUnlockAnswer(answer, requestId_, configuration_);
    // When the check reached the linked revision, the report names the revision state file.
    if (check.stage == UnlockAnswerCheck::Stage::linkedRevision)
        step_ = {"accepting the linked revision", LinkedUnlockRevisionStateStore::filePath()};
    using Verdict = UnlockAnswerCheck::Verdict;
    switch (check.verdict) {
        case Verdict::cancelled:
            qCWarning(lcModel, "unlock request %s for %s ended: %s", requestId_.c_str(),
                      target_.id.c_str(), unlockTexts::cancelled);
            // A cancellation does its own cleanup and marks the history row cancelled, not failed,
            // so it bypasses end() and goes straight to finish().
            model_->pendingUnlockTargetsByRequestId_.erase(requestId_);
            model_->acknowledgeRemoteOpenBatches(requestId_);
            model_->updateOverlay(target_,
                                  LockOverlayState::Status::failed(unlockTexts::cancelled));
            model_->setRecentUnlockStatus(historyRow_, recentUnlockStatus::cancelled);
            return finish();
        case Verdict::notAnApproval:
        case Verdict::forAnotherRequest:
        case Verdict::incomplete:
            // These three verdicts share the text for a missing approval.
            throw UnlockFailure(unlockTexts::incompleteApproval);
        case Verdict::signatureInvalid:
            throw UnlockFailure(unlockTexts::invalidApprovalSignature);
        case Verdict::failed:
            // The check's own error is rethrown. failWith() words it as a platform, store or
            // cryptography error unless it is an UnlockFailure.
            std::rethrow_exception(check.error);
        case Verdict::linkedFieldsPartial:
            throw linkedUnlockFailure("incompleteState");
        case Verdict::linkedSignatureInvalid:
            throw linkedUnlockFailure("invalidSignature");
        case Verdict::linkedRevisionStale:
            throw linkedUnlockFailure("staleRevision");
        case Verdict::approved:
            break;
    }
    // On approval the pending entries go just as for a cancellation, and the model applies the
    // approval: approvedUntil, and the linked target id when the answer carried one.
    model_->pendingUnlockTargetsByRequestId_.erase(requestId_);
    model_->acknowledgeRemoteOpenBatches(requestId_);
    model_->applyApproval(target_.id, check.approvedUntil,
                          check.linked ? std::optional(check.linked->targetId) : std::nullopt,
                          historyRow_);
    finish();
}

std::string UnlockRequestRun::failedRequest() const {
    // With no id yet, this reads "unlock request (not made) for <target id> failed: ".
    return "unlock request " + (requestId_.empty() ? "(not made)" : requestId_) + " for " +
           target_.id + " failed: ";
}

void UnlockRequestRun::fail(const std::string& text) {
    // Only the log gets the step and the file; the panel gets the plain text.
    qCWarning(lcModel, "%s%s", failedRequest().c_str(), describeFailure(step_, text).c_str());
    end(text);
}

void UnlockRequestRun::failWith(const std::exception_ptr& error) {
    try {
        // The error is rethrown only to sort it by type.
        std::rethrow_exception(error);
    } catch (const UnlockFailure& failure) {
        return fail(failure.what());
    } catch (...) {
        // The step's description is prefixed with the request head, and the panel text is
        // unlockFailed followed by the wording for the window.
        const OperationStep step{failedRequest() + step_.what, step_.file};
        return end(failureTexts::unlockFailed + wordFailureForWindow(lcModel, step, error));
    }
}

void UnlockRequestRun::end(const std::string& text) {
    if (model_) {
        // Only this request's own entries go: another request for the same target keeps its own.
        model_->forgetRequest(requestId_);
        model_->updateOverlay(target_, LockOverlayState::Status::failed(text));
        model_->setRecentUnlockStatus(historyRow_, recentUnlockStatus::failed);
    }
    finish();
}

void UnlockRequestRun::finish() {
    // Nothing more of the mailbox is read or reported once the road has ended.
    if (requester_)
        requester_->cancel();
    // deleteLater rather than delete, since finish() runs from within this object's own steps and
    // callbacks.
    deleteLater();
}

}  // namespace quorvel
