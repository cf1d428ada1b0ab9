/*
 * Turns one snapshot of AttentionFacts into the sidebar's warning marks and the dashboard's
 * connection issues, each issue naming the sidebar row its button leads to. The functions keep no
 * state and may be called in any order.
 */
#include "QuorvelMac/ui/format/attention.hpp"

#include "QuorvelMac/ui/format/connection_texts.hpp"

namespace quorvel::ui {

const std::array<SidebarRow, 4>& sidebarRows() {
    static const std::array<SidebarRow, 4> rows{{
        {SidebarItem::overview, "概要", "speedometer"},
        {SidebarItem::targets, "ロック対象", "shield"},
        {SidebarItem::chrome, "Chrome", "globe"},
        {SidebarItem::pairing, "ペアリング", "iphone"},
    }};
    return rows;
}

bool sidebarShowsWarning(SidebarItem item, const AttentionFacts& facts) {
    switch (item) {
        case SidebarItem::overview:
            return false;
        case SidebarItem::targets:
            return !facts.accessibilityPermissionGranted || facts.targetsNotSaved;
        case SidebarItem::chrome:
            return facts.nativeHostInstallFailed;
        case SidebarItem::pairing:
            // Pairing warns unless both hold, so a paired iPhone without a Bluetooth connection
            // still warns, as does a connection with no pairing.
            return !(facts.iPhonePaired && facts.bluetooth.isConnected());
    }
    return false;
}

std::vector<ConnectionIssue> connectionIssues(const AttentionFacts& facts) {
    std::vector<ConnectionIssue> issues;
    if (!facts.accessibilityPermissionGranted) {
        issues.push_back(
            {"アクセシビリティ権限が許可されていません", "ロック対象へ", SidebarItem::targets});
    }
    if (!facts.iPhonePaired) {
        issues.push_back(
            {"iPhoneとペアリングされていません", "ペアリングへ", SidebarItem::pairing});
    }
    // An unpaired iPhone with no connection yields two issues, both leading to pairing; this one
    // carries the daemon's sentence through bluetoothStatusLine.
    if (!facts.bluetooth.isConnected()) {
        issues.push_back(
            {bluetoothStatusLine(facts.bluetooth), "ペアリングへ", SidebarItem::pairing});
    }
    if (facts.nativeHostInstallFailed) {
        issues.push_back({"Chrome連携の準備に失敗しました", "Chromeへ", SidebarItem::chrome});
    }
    return issues;
}

}  // namespace quorvel::ui
