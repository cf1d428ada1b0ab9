#include "QuorvelMac/model/failure_texts.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <optional>

#include "QuorvelPlatform/keychain/secret_service_keychain.hpp"
#include "QuorvelShared/bridge/ble_local_unlock_prototype_error.hpp"

namespace quorvel::failureTexts {

namespace {

using files::FileOperation;

// The desktop's password manager, as GNOME names it in Japanese, and where to get it: desktops
// other than GNOME, where a keyring is most often missing, seldom have it.
constexpr const char* passwordManager =
    "Seahorse（パスワードと鍵。Debianではパッケージ「seahorse」）など";

std::string quoted(const std::filesystem::path& path) {
    return "「" + path.string() + "」";
}

// The folder a failed operation wrote into: a file's folder, or the folder a new one goes in.
std::filesystem::path folderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// How the way to a folder stands: every part of it a folder, or where it stops. Looked at when an
// operation failed for want of its folder, so that the sentence names what is in the way rather
// than the missing folder alone.
struct Way {
    enum class Stop {
        open,     // every part exists and is a folder
        file,     // `at` exists and is not a folder
        missing,  // `at` does not exist, though everything above it is a folder
        unknown,  // `at` could not be looked at
    };
    Stop stop = Stop::open;
    std::filesystem::path at;
};

Way wayTo(const std::filesystem::path& folder) {
    std::filesystem::path part;
    for (const auto& name : folder) {
        part /= name;
        struct stat info {};
        if (::stat(part.c_str(), &info) != 0)
            return {errno == ENOENT ? Way::Stop::missing : Way::Stop::unknown, part};
        if (!S_ISDIR(info.st_mode))
            return {Way::Stop::file, part};
    }
    return {};
}

// errno of the check whether this process may make entries in `folder`, 0 when it may. Asked with
// the effective user and powers, which are what a mkdir or a new file meets.
int writeRefusal(const std::filesystem::path& folder) {
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

bool refusesWrite(int errorNumber) {
    return errorNumber == EACCES || errorNumber == EPERM || errorNumber == EROFS;
}

std::string cannotWriteIn(const std::filesystem::path& folder) {
    return "フォルダー" + quoted(folder) + "に書き込めません。フォルダーの権限を確認してください。";
}

std::string fileInTheWay(const std::filesystem::path& file) {
    return quoted(file) + "はフォルダーではなくファイルです。別の場所へ移してください。";
}

// Why `folder`, which an operation needed, cannot be made as things stand: a file in the way of
// it, or the folder above the first missing one, which refuses new entries. None when it could.
std::optional<std::string> whyFolderCannotBeMade(const std::filesystem::path& folder) {
    const Way way = wayTo(folder);
    if (way.stop == Way::Stop::file) {
        if (way.at == folder)
            return fileInTheWay(way.at);
        // The folder below the file, on the way.
        const auto below =
            way.at / *std::next(folder.begin(), std::distance(way.at.begin(), way.at.end()));
        return "フォルダー" + quoted(below) + "を作成できません。" + fileInTheWay(way.at);
    }
    if (way.stop == Way::Stop::missing) {
        const auto above = folderOf(way.at);
        if (refusesWrite(writeRefusal(above)))
            return "フォルダー" + quoted(way.at) + "を作成できません。" + cannotWriteIn(above);
    }
    return std::nullopt;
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
    return cannotWriteIn(folderOf(path));
}

// A makeFolder that met a file on its way.
std::string notAFolderOnTheWay(const std::filesystem::path& folder) {
    const Way way = wayTo(folder);
    if (way.stop == Way::Stop::file)
        return fileInTheWay(way.at);
    return "途中にフォルダーではないものがあります。";
}

// A file operation that found no folder to work in (ENOENT, ENOTDIR): what is in the way of the
// folder, else what the error itself says.
std::string folderMissing(const std::filesystem::path& path, int errorNumber) {
    const auto folder = folderOf(path);
    if (auto why = whyFolderCannotBeMade(folder))
        return *why;
    const Way way = wayTo(folder);
    if (way.stop == Way::Stop::missing)
        // Nothing keeps it from being made: the programs make their folders again at every use.
        return "フォルダー" + quoted(way.at) + "が見つかりません。もう一度お試しください。";
    if (errorNumber == ENOTDIR)
        return "途中にフォルダーではないものがあります。";
    return "フォルダー" + quoted(folder) + "が見つかりません。";
}

std::string why(FileOperation operation, const std::filesystem::path& path, int errorNumber) {
    switch (errorNumber) {
        case EACCES:
        case EPERM:
        case EROFS:
            return notPermitted(operation, path);
        case ENOTDIR:
            if (isFolderOperation(operation))
                return notAFolderOnTheWay(path);
            return folderMissing(path, errorNumber);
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
            if (isFolderOperation(operation))
                return "フォルダー" + quoted(folderOf(path)) + "が見つかりません。";
            return folderMissing(path, errorNumber);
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

std::optional<std::string> folderRefusesFiles(const std::filesystem::path& folder) {
    if (auto why = whyFolderCannotBeMade(folder))
        return why;
    if (wayTo(folder).stop == Way::Stop::open && refusesWrite(writeRefusal(folder)))
        return cannotWriteIn(folder);
    return std::nullopt;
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
