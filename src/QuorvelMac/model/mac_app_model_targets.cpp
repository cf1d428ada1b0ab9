// Editing the lock targets and taking over the web targets the iPhone syncs.
#include <algorithm>
#include <set>

#include "QuorvelMac/model/failure_wording.hpp"
#include "QuorvelMac/model/mac_app_model.hpp"
#include "QuorvelPlatform/logging/failure_report.hpp"
#include "QuorvelPlatform/logging/log_categories.hpp"
#include "QuorvelShared/policy/mac_target_policy_store.hpp"
#include "QuorvelShared/unlockstate/allow_window_state_store.hpp"
#include "QuorvelShared/unlockstate/linked_web_target_ids.hpp"
#include "QuorvelShared/unlockstate/synced_target_state_store.hpp"

namespace quorvel {

namespace {

// True when at least one target is a Mac application; an empty list gives false.
bool holdsApplicationTarget(const std::vector<MacLockTarget>& targets) {
    return std::any_of(targets.begin(), targets.end(), [](const MacLockTarget& target) {
        return target.kind == MacLockTarget::Kind::macApp;
    });
}

}  // namespace

// applyingSyncedList_ is true only while applySyncedTargets runs setTargets, so a save reached
// from there counts as the list as it stands and marks no user change.
void MacAppModel::saveTargets() {
    // The targets pane saves every change of the list at once, the iPhone's too: while the
    // iPhone's list goes in, a save holds no change of the user's.
    writeTargets(applyingSyncedList_ ? TargetsWrite::listAsItStands : TargetsWrite::userChange);
}

// Writes two files in order, the targets and then the policy map of targets with their own policy;
// a throw from either stops the write, and the reassigned step names whichever file was being
// written.
void MacAppModel::writeTargets(TargetsWrite why) {
    OperationStep step{"saving the lock targets", {}};
    try {
        step.file = MacTargetStore::filePath();
        MacTargetStore::save(targets_);
        MacTargetPolicyStore::PolicyMap policies;
        for (const auto& target : targets_)
            if (!target.inheritsDefaultPolicy)
                policies.emplace(target.id, target.effectivePolicy());
        step = {"saving the target policies", {}};
        step.file = MacTargetPolicyStore::filePath();
        MacTargetPolicyStore::save(policies);
    } catch (const std::exception&) {
        // The list in memory keeps a change: the text says it is not on disk. Without one, the
        // text says only what is in the way.
        if (why == TargetsWrite::userChange)
            targetsHoldUnsavedChange_ = true;
        // targetsHoldUnsavedChange_ stays set until a write succeeds: a user change that fails,
        // then a synced list whose save also fails, still reads as not saved, though only the
        // first emits targetSaveFailed.
        const char* frame = targetsHoldUnsavedChange_ ? failureTexts::targetsNotSaved
                                                      : failureTexts::targetsCannotBeSaved;
        setTargetStoreError(frame + wordFailureForWindow(lcModel, step, std::current_exception()));
        if (why == TargetsWrite::userChange)
            Q_EMIT targetSaveFailed();
        return;
    }
    targetsHoldUnsavedChange_ = false;
    setTargetStoreError(std::nullopt);
    // The rule start-up derives the step by: an application target on disk.
    if (holdsApplicationTarget(targets_))
        finishAppSelectionStep();
}

// Rebuilds the list: the synced web targets first in the list's order, then the Mac application
// targets already held whose ids no synced entry took; web targets held before are all dropped.
// For example, synced [a, a, b] over held [app x, web c] gives [a, b, x].
void MacAppModel::applySyncedTargets(const SyncedTargetList& list) {
    std::vector<MacLockTarget> next;
    std::set<std::string> ids;
    for (const auto& entry : list.webTargets) {
        // Ids are the lookup key of windows and policies: a repeated id keeps its first entry.
        if (!ids.insert(entry.id).second)
            continue;
        MacLockTarget target;
        target.id = entry.id;
        target.kind = MacLockTarget::Kind::webDomain;
        target.displayName = entry.displayName;
        target.identifier = entry.domain;
        target.enabled = entry.enabled;
        target.inheritsDefaultPolicy = false;
        target.policyOverride = entry.policy;
        next.push_back(std::move(target));
    }
    for (auto target : targets_) {
        // An application whose id a synced web entry already took is dropped, so the web entry
        // wins.
        if (target.kind != MacLockTarget::Kind::macApp || ids.count(target.id))
            continue;
        // With an application policy in the list, every kept application takes it as its own
        // override; without one each keeps the policy it had.
        if (list.macAppUnlockPolicy) {
            target.policyOverride = *list.macAppUnlockPolicy;
            target.inheritsDefaultPolicy = false;
        }
        next.push_back(std::move(target));
    }
    applyingSyncedList_ = true;
    setTargets(next);
    applyingSyncedList_ = false;
    setWebTargetsManagedByIOS(true);
    setTargetSyncVersion(static_cast<long long>(list.version));
    setSettingsRelaxationConfiguration(list.settingsRelaxationProtection);
    writeTargets(TargetsWrite::listAsItStands);
}

// Each descriptor is refused (the model's own bundle or macApplicationId), counted as a duplicate,
// or appended; the presence check runs over next, so a bundle given twice in one call is added
// once and counted once as a duplicate. Example: own bundle, X, X with X new gives one added, one
// duplicate and the refusal, three sentences joined by spaces.
void MacAppModel::addMacApplicationTargets(std::vector<MacApplicationDescriptor> descriptors) {
    if (descriptors.empty())
        return;
    const std::set<std::string> excluded = {deps_.ownBundleIdentifier,
                                            std::string(macApplicationId)};
    std::vector<MacLockTarget> next = targets_;
    int added = 0;
    int duplicates = 0;
    bool refusedSelf = false;
    for (const auto& descriptor : descriptors) {
        if (excluded.count(descriptor.bundleIdentifier)) {
            refusedSelf = true;
            continue;
        }
        bool present = false;
        for (const auto& target : next)
            present = present || (target.kind == MacLockTarget::Kind::macApp &&
                                  target.identifier == descriptor.bundleIdentifier);
        if (present) {
            ++duplicates;
            continue;
        }
        next.push_back(MacLockTarget::macApplication(descriptor));
        ++added;
    }
    setTargets(next);
    saveTargets();
    std::vector<std::string> parts;
    // The accessibility prompt is shown only when an application was added; otherwise the
    // permission is read without one.
    if (added > 0) {
        refreshAccessibilityPermission(true);
        parts.push_back(std::to_string(added) + "件のアプリを追加しました。");
    } else {
        refreshAccessibilityPermission(false);
    }
    if (duplicates > 0)
        parts.push_back("追加済みのアプリ " + std::to_string(duplicates) +
                        "件は変更していません。");
    if (refusedSelf)
        parts.push_back("Pellorim自身はロック対象にできません。");
    if (parts.empty()) {
        setApplicationSelectionMessage(std::nullopt);
        return;
    }
    std::string message = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i)
        message += " " + parts[i];
    setApplicationSelectionMessage(message);
}

// Does its work once: after the flag is set, later calls return at once; a failure to persist is
// only logged.
void MacAppModel::finishAppSelectionStep() {
    if (appSelectionStepFinished_)
        return;
    setAppSelectionStepFinished(true);
    rememberAppSelectionStepFinished();
}

void MacAppModel::rememberAppSelectionStepFinished() {
    try {
        setupProgressStore_.markAppSelectionStepFinished();
    } catch (const std::exception& error) {
        // The flag is derived again from the targets at the next start.
        reportFailure(lcModel, {"remembering that the application step is finished", {}},
                      error.what());
    }
}

// Acts only when the id names a Mac application, but then drops every target with that id. The
// deadline is cancelled before the window is erased, so it cannot fire for a removed target; the
// stored window, warning and a matching overlay go too, and the save comes last.
void MacAppModel::removeMacAppTarget(std::string id) {
    bool found = false;
    for (const auto& target : targets_)
        found = found || (target.kind == MacLockTarget::Kind::macApp && target.id == id);
    if (!found)
        return;
    std::vector<MacLockTarget> next;
    for (const auto& target : targets_)
        if (target.id != id)
            next.push_back(target);
    setTargets(next);
    cancelExpiry(id);
    authorizationStore_.allowUntilByTargetId.erase(id);
    withdrawWarning(id);
    removeStoredAllowWindow(id);
    raiseAuthorizationRevision();
    if (overlay_ && overlay_->target.id == id)
        setOverlay(std::nullopt);
    saveTargets();
}

// Changes the first Mac application with the id and saves, even when the value was already so; an
// unknown id or a web target changes and saves nothing.
void MacAppModel::setMacAppTargetEnabled(std::string id, bool enabled) {
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        if (targets_[i].id != id || targets_[i].kind != MacLockTarget::Kind::macApp)
            continue;
        std::vector<MacLockTarget> next = targets_;
        next[i].enabled = enabled;
        setTargets(next);
        saveTargets();
        return;
    }
}

// Qualified so the call reaches the namespace function, not this member of the same name.
std::vector<std::string> MacAppModel::linkedWebTargetIds(const std::string& targetId) const {
    return quorvel::linkedWebTargetIds(targetId);
}

}  // namespace quorvel
