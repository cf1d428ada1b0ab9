#include "QuorvelMac/model/failure_texts.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "QuorvelPlatform/keychain/secret_service_keychain.hpp"
#include "QuorvelShared/bridge/ble_local_unlock_prototype_error.hpp"

namespace quorvel::failureTexts {

namespace {

using files::FileOperation;

// The desktop's password manager, as GNOME names it in Japanese.
constexpr const char* passwordManager = "Seahorse（パスワードと鍵）など";

std::string quoted(const std::filesystem::path& path) {
    return "「" + path.string() + "」";
}

// The folder a failed operation wrote into: a file's folder, or the folder a new one goes in.
std::filesystem::path folderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// The first path on the way to `target` (itself included) where something other than a folder
// stands; empty when every existing part is a folder.
std::filesystem::path firstNonFolderOnTheWay(const std::filesystem::path& target) {
    std::filesystem::path part;
    for (const auto& name : target) {
        part /= name;
        struct stat info {};
        if (::stat(part.c_str(), &info) != 0)
            return {};
        if (!S_ISDIR(info.st_mode))
            return part;
    }
    return {};
}

std::string whatFailed(FileOperation operation, const std::filesystem::path& path) {
    switch (operation) {
        case FileOperation::read:
            return quoted(path) + "を読み込めませんでした。";
        case FileOperation::write:
            return quoted(path) + "に保存できませんでした。";
        case FileOperation::remove:
            return quoted(path) + "を削除できませんでした。";
        case FileOperation::lock:
            return quoted(path) + "を開けませんでした。";
        case FileOperation::makeFolder:
            return "フォルダー" + quoted(path) + "を作成できませんでした。";
        case FileOperation::useFolder:
            return "フォルダー" + quoted(path) + "を使用できませんでした。";
    }
    return quoted(path) + "を使用できませんでした。";
}

bool isFolderOperation(FileOperation operation) {
    return operation == FileOperation::makeFolder || operation == FileOperation::useFolder;
}

std::string notPermitted(FileOperation operation, const std::filesystem::path& path) {
    if (operation == FileOperation::useFolder)
        return "別のユーザーのフォルダーか、権限を変更できないフォルダーです。フォルダーの所有者と"
               "権限を"
               "確認してください。";
    if (operation == FileOperation::read)
        return "読み取りが許可されていません。" + quoted(path) + "の権限を確認してください。";
    return "フォルダー" + quoted(folderOf(path)) +
           "に書き込めません。フォルダーの権限を確認してください。";
}

std::string notAFolderOnTheWay(FileOperation operation, const std::filesystem::path& path) {
    const auto blocker =
        firstNonFolderOnTheWay(isFolderOperation(operation) ? path : folderOf(path));
    if (blocker.empty())
        return "途中にフォルダーではないものがあります。";
    return quoted(blocker) + "はフォルダーではなくファイルです。別の場所へ移してください。";
}

std::string why(FileOperation operation, const std::filesystem::path& path, int errorNumber) {
    switch (errorNumber) {
        case EACCES:
        case EPERM:
        case EROFS:
            return notPermitted(operation, path);
        case ENOTDIR:
            return notAFolderOnTheWay(operation, path);
        case EISDIR:
            return quoted(path) +
                   "にはファイルではなくフォルダーがあります。別の場所へ移してください。";
        case ENOTSUP:
            return quoted(path) + "は通常のファイルではありません。別の場所へ移してください。";
        case ENOSPC:
        case EDQUOT:
            return "ディスクの空き容量が足りません。空きを作ってから、もう一度お試しください。";
        case EFBIG:
            return "ファイルが大きすぎます。";
        case ENOENT:
            return "フォルダー" + quoted(folderOf(path)) + "が見つかりません。";
        case EIO:
            return "ディスクの読み書きでエラーが起きました。ディスクの状態を確認してください。";
        default:
            return "フォルダー" + quoted(isFolderOperation(operation) ? path : folderOf(path)) +
                   "の状態を確認してください。";
    }
}

}  // namespace

std::string keychain(std::int32_t status) {
    switch (status) {
        case keychainstatus::notAvailable:
            return "キーリング（Secret Service）に接続できません。GNOME "
                   "キーリングなどのパスワード管理"
                   "サービスが動いているか確認してください。";
        case keychainstatus::noSuchKeychain:
            return std::string("鍵を保存する既定のキーリングがありません。") + passwordManager +
                   "で既定のキーリングを作成してください。";
        case keychainstatus::interactionNotAllowed:
            return std::string("キーリングがロックされています。") + passwordManager +
                   "でロックを解除してから、もう一度お試しください。";
        case keychainstatus::invalidParameter:
            return "端末IDにキーリングで扱えない文字が含まれているため、鍵を読み書きできません。";
        default:
            return std::string("キーリングが鍵の読み書きを受け付けませんでした。") +
                   passwordManager + "でキーリングの状態を確認してください。";
    }
}

std::string keychainWithoutData() {
    return std::string("キーリングから鍵を読み取れませんでした。") + passwordManager +
           "でキーリングの状態を確認してください。";
}

std::string file(FileOperation operation, const std::filesystem::path& path, int errorNumber) {
    return whatFailed(operation, path) + why(operation, path, errorNumber);
}

std::string fileInUnknownUse(const std::filesystem::path& path, int errorNumber) {
    // What it is for is not known; a write is the most a program asks of it.
    return quoted(path) + "を使用できませんでした。" + why(FileOperation::write, path, errorNumber);
}

std::string busUnreachable() {
    return "デスクトップのセッションバス（D-"
           "Bus）に接続できません。ログインし直してから、もう一度お試し"
           "ください。";
}

std::string unusableKey() {
    return "暗号鍵を扱えませんでした。iPhoneとのペアリングをやり直してください。";
}

std::string undecodable(const std::filesystem::path& file) {
    if (file.empty())
        return "保存されたデータの内容を読み取れませんでした。";
    return quoted(file) + "の内容を読み取れませんでした。ファイルが壊れている可能性があります。";
}

namespace {

const char* const bridgeFailedPrefix = "Bluetooth通信に失敗しました: ";
const char* const deliveryUnconfirmed =
    "iPhoneに解除申請が届いたことを確認できませんでした。iPhoneのPellorimを開いて、もう一度送ってく"
    "ださい";

// The word of an undelivered request, as this daemon and earlier ones wrote it.
bool saysUndelivered(std::string_view word) {
    return bleLocalUnlockPrototypeError(word) ==
               BLELocalUnlockPrototypeError::deliveryUnconfirmed ||
           word == "deliveryUnconfirmed";
}

// Why Bluetooth cannot be used: the daemon's own sentence on its state, while the state it wrote
// last still says so.
std::string whyBluetoothIsUnavailable(const BluetoothStatus& bluetooth) {
    if (bluetooth.link && bluetoothUnusable(bluetooth.link->state()) && bluetooth.detail)
        return *bluetooth.detail;
    return "MacのBluetoothを使用できません";
}

}  // namespace

std::string bridgeFailureMeaning(std::string_view word, const BluetoothStatus& bluetooth) {
    if (saysUndelivered(word))
        return deliveryUnconfirmed;
    const auto known = bleLocalUnlockPrototypeError(word);
    if (!known)
        // A word of another version's daemon: quitting ends it, and the next start brings this
        // version's own (opening the window again keeps a daemon that runs).
        return "Bluetooth連携が、このPellorimでは説明できない理由で失敗しました。"
               "Pellorimを終了してから開き直し、もう一度送ってください";
    switch (*known) {
        case BLELocalUnlockPrototypeError::bluetoothUnavailable:
            return whyBluetoothIsUnavailable(bluetooth);
        case BLELocalUnlockPrototypeError::invalidMessage:
            return "解除申請に必要な情報が欠けていたため、iPhoneへ送れませんでした";
        case BLELocalUnlockPrototypeError::requestAlreadyPending:
            return "同じ解除申請をすでにiPhoneへ送っています。その結果を待ってください";
        case BLELocalUnlockPrototypeError::deliveryUnconfirmed:
            return deliveryUnconfirmed;
        case BLELocalUnlockPrototypeError::timeout:
            return "時間内にiPhoneから承認が届きませんでした";
        case BLELocalUnlockPrototypeError::unexpectedResponse:
            return "iPhoneから想定していない応答が届きました";
        case BLELocalUnlockPrototypeError::messageUnsendable:
            return "解除申請をBluetoothで送れる形にできませんでした。"
                   "詳しい内容はログに記録しました";
        case BLELocalUnlockPrototypeError::serviceFailed:
            return "MacのBluetoothでPellorimの接続口を用意できませんでした。"
                   "Bluetoothをオフにしてからオンにし、もう一度送ってください";
        case BLELocalUnlockPrototypeError::responseUnwritable:
            return "iPhoneの応答をBluetooth連携が保存できませんでした。もう一度送ってください";
        case BLELocalUnlockPrototypeError::bridgeFailed:
            return "Bluetooth連携で予期しないエラーが起きました。詳しい内容はログに記録しました";
    }
    return std::string(unknown);
}

std::string bridgeFailure(std::string_view word, const BluetoothStatus& bluetooth) {
    if (saysUndelivered(word))
        return deliveryUnconfirmed;
    return bridgeFailedPrefix + std::string(word) + "（" + bridgeFailureMeaning(word, bluetooth) +
           "）";
}

}  // namespace quorvel::failureTexts
