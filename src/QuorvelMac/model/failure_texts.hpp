#pragma once

// The sentences a window shows for a failure, all in one place. Each says what failed and, where
// the user can act, what to do; none carries a status code or an errno text, which belong to the
// log (failure_wording.hpp).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "QuorvelMac/model/bluetooth_status.hpp"
#include "QuorvelShared/support/file_error.hpp"

namespace quorvel::failureTexts {

// An error of no kind known to the wording.
inline constexpr const char* unknown =
    "予期しないエラーが起きました。詳しい内容はログに記録しました。";

// What the model puts before a sentence where the window gives no frame of its own.
// The targets stay changed in memory after a failed save, so the text says what becomes of them.
inline constexpr const char* targetsNotSaved =
    "ロック対象の変更を保存できませんでした。Pellorimを終了すると、この変更は失われます。";
// The same failure while the list holds no change of the user's (the list Pellorim started with,
// the iPhone's web targets, which come again from their own file): nothing is lost yet, but a
// change made now would be.
inline constexpr const char* targetsCannotBeSaved =
    "ロック対象を保存できません。"
    "このまま変更すると、その変更はPellorimを終了したときに失われます。";
inline constexpr const char* loginItemNotChanged =
    "ログイン時に起動する設定を変更できませんでした。";
inline constexpr const char* unlockFailed = "解除できませんでした: ";

// The daemon's status is missing because it cannot be written where both programs read it; the
// sentence on the folder follows.
inline constexpr const char* bluetoothStatusNotShared = "Bluetooth連携が状態を保存できません。";

// The Bluetooth bridge daemon could not be started for a reason of its own (no program there,
// none that runs); after the frame "Bluetooth連携を開始できませんでした: ".
inline constexpr const char* bridgeDaemonNotStarted =
    "QuorvelNativeHostを起動できませんでした。Pellorimを入れ直してください。";

// A keychain call that answered `status` (the keychain's own values: no Secret Service, no
// default keyring, locked, a name it cannot store, anything else).
std::string keychain(std::int32_t status);
// The keychain said yes but gave no bytes.
std::string keychainWithoutData();

// A file or folder operation that failed with `errorNumber`. A file operation that found no
// folder (ENOENT, ENOTDIR) looks at the way to the folder, to name what keeps it from being made:
// a file in its way, or a folder above it that may not be written.
std::string file(files::FileOperation operation, const std::filesystem::path& path,
                 int errorNumber);

// Why no file can be made in `folder` as things stand, looked up on the file system: a folder on
// the way that is missing and cannot be made (a file stands in its way, or the folder above it
// refuses new entries), or the folder itself refusing new entries. None when a file can be made
// there, or when nothing that could be looked at says otherwise.
std::optional<std::string> folderRefusesFiles(const std::filesystem::path& folder);

// A file or folder that the standard library could not use for an operation it does not name.
std::string fileInUnknownUse(const std::filesystem::path& path, int errorNumber);

// The session bus cannot be reached, or no longer takes our signals.
std::string busUnreachable();

// A key that cannot be used: the Mac's own from the keyring, or the iPhone's from the pairing.
std::string unusableKey();

// A stored file whose content does not decode; `file` may be empty when unknown.
std::string undecodable(const std::filesystem::path& file);

// The lock panel's text for the word that the Bluetooth bridge daemon wrote as a request's
// failure: "Bluetooth通信に失敗しました: <word>（<what it means>）", or the undelivered request's
// own sentence. The word stays, for a report; the sentence says what it means to the user.
// `bluetooth` is the daemon's status as the model read it: it says why Bluetooth cannot be used.
std::string bridgeFailure(std::string_view word, const BluetoothStatus& bluetooth);

// What the word means, in one sentence; a sentence of its own for a word this program does not
// know (from a daemon of another version).
std::string bridgeFailureMeaning(std::string_view word, const BluetoothStatus& bluetooth);

}  // namespace quorvel::failureTexts
