// What a window says for each kind of failure, and what only the log says.
#include "QuorvelMac/model/failure_wording.hpp"

#include <gtest/gtest.h>

#include <QtGlobal>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "QuorvelPlatform/keychain/secret_service_keychain.hpp"
#include "QuorvelPlatform/logging/log_categories.hpp"
#include "QuorvelPlatform/notifications/distributed_notification_bus.hpp"
#include "QuorvelShared/crypto/crypto_error.hpp"
#include "QuorvelShared/devicekeys/device_key_store_error.hpp"
#include "QuorvelShared/support/json_errors.hpp"
#include "testkit/odd_files.hpp"
#include "testkit/temp_xdg.hpp"

namespace quorvel {
namespace {

using files::FileError;
using files::FileOperation;
using files::FolderError;

// Wraps an error object as an exception_ptr, the form failureSentence takes, so each case holds
// the error as a catch block would hand it over, without writing a try block per case.
template <class E>
std::exception_ptr thrown(E error) {
    return std::make_exception_ptr(std::move(error));
}

// One row of the tables: a label for SCOPED_TRACE, the error to word, and the exact window
// sentence expected for it.
struct Case {
    const char* what;
    std::exception_ptr error;
    std::string sentence;
};

// The keyring-manager advice shared by several expected sentences, kept in one place so the cases
// that name it cannot drift apart.
const std::string seahorse = "Seahorse（パスワードと鍵。Debianではパッケージ「seahorse」）など";

// Keychain failures: each keychainstatus constant has its own sentence. A status with no known
// meaning (-1 here) falls back to the refused sentence, and invalidData (success without bytes)
// gets a separate read sentence.
std::vector<Case> keychainCases() {
    using namespace keychainstatus;
    // Library detail that belongs in the log only; NoSentenceCarriesTheTechnicalDetail checks that
    // "keyring to store" never reaches the window.
    const std::string noDefault =
        "the Secret Service has no default keyring to store dev_1.signing in";
    return {
        {"no Secret Service", thrown(DeviceKeyStoreError::keychain(notAvailable, "no service")),
         "キーリング（Secret Service）に接続できません。GNOME "
         "キーリングなどのパスワード管理サービスが"
         "動いているか確認してください。"},
        {"no default keyring", thrown(DeviceKeyStoreError::keychain(noSuchKeychain, noDefault)),
         "鍵を保存する既定のキーリングがありません。" + seahorse +
             "で既定のキーリングを作成してください。"},
        {"locked", thrown(DeviceKeyStoreError::keychain(interactionNotAllowed, "locked")),
         "キーリングがロックされています。" + seahorse +
             "でロックを解除してから、もう一度お試しください。"},
        {"a name it cannot store", thrown(DeviceKeyStoreError::keychain(invalidParameter, "")),
         "端末IDにキーリングで扱えない文字が含まれているため、鍵を読み書きできません。"},
        {"refused", thrown(DeviceKeyStoreError::keychain(internalComponent, "refused")),
         "キーリングが鍵の読み書きを受け付けませんでした。" + seahorse +
             "でキーリングの状態を確認してください。"},
        {"a status of no known meaning is a refusal",
         thrown(DeviceKeyStoreError::keychain(-1, "odd")),
         "キーリングが鍵の読み書きを受け付けませんでした。" + seahorse +
             "でキーリングの状態を確認してください。"},
        {"success without bytes", thrown(DeviceKeyStoreError::invalidData("dev_1.signing")),
         "キーリングから鍵を読み取れませんでした。" + seahorse +
             "でキーリングの状態を確認してください。"},
    };
}

// File and folder failures, keyed by operation and errno. EACCES and EROFS share the permission
// advice, and ENOSPC and EDQUOT share the disk-space advice. An errno with no advice of its own,
// ELOOP here, only points at the containing folder. That folder is the path's parent, e.g.
// /data/Quorvel for /data/Quorvel/mac-targets.json, or /c for /c/autostart.
std::vector<Case> fileCases() {
    const std::string file = "/data/Quorvel/mac-targets.json";
    // Both lambdas fix the path and the operation and vary only the errno, so each case isolates
    // the errno's effect on the wording; the last argument is log detail that must not appear in
    // the sentence.
    const auto write = [&](int number) {
        return thrown(FileError(FileOperation::write, file, number, "write " + file));
    };
    const auto read = [&](int number) {
        return thrown(FileError(FileOperation::read, file, number, "read " + file));
    };
    return {
        {"write refused", write(EACCES),
         "「/data/Quorvel/mac-targets.json」に保存できませんでした。フォルダー「/data/Quorvel」に"
         "書き込めません。フォルダーの権限を確認してください。"},
        {"write on a read-only file system", write(EROFS),
         "「/data/Quorvel/mac-targets.json」に保存できませんでした。フォルダー「/data/Quorvel」に"
         "書き込めません。フォルダーの権限を確認してください。"},
        {"disk full", write(ENOSPC),
         "「/data/Quorvel/"
         "mac-targets.json」に保存できませんでした。ディスクの空き容量が足りません。"
         "空きを作ってから、もう一度お試しください。"},
        {"quota", write(EDQUOT),
         "「/data/Quorvel/"
         "mac-targets.json」に保存できませんでした。ディスクの空き容量が足りません。"
         "空きを作ってから、もう一度お試しください。"},
        {"read refused", read(EACCES),
         "「/data/Quorvel/mac-targets.json」を読み込めませんでした。読み取りが許可されていません。"
         "「/data/Quorvel/mac-targets.json」の権限を確認してください。"},
        {"a folder where the file belongs", read(EISDIR),
         "「/data/Quorvel/mac-targets.json」を読み込めませんでした。「/data/Quorvel/"
         "mac-targets.json」"
         "にはファイルではなくフォルダーがあります。別の場所へ移してください。"},
        {"a socket where the file belongs", read(ENOTSUP),
         "「/data/Quorvel/mac-targets.json」を読み込めませんでした。「/data/Quorvel/"
         "mac-targets.json」"
         "は通常のファイルではありません。別の場所へ移してください。"},
        {"a file too large", read(EFBIG),
         "「/data/Quorvel/mac-targets.json」を読み込めませんでした。ファイルが大きすぎます。"},
        {"the disk fails", read(EIO),
         "「/data/Quorvel/"
         "mac-targets.json」を読み込めませんでした。ディスクの読み書きでエラーが起き"
         "ました。ディスクの状態を確認してください。"},
        {"an errno without its own advice", read(ELOOP),
         "「/data/Quorvel/mac-targets.json」を読み込めませんでした。フォルダー「/data/"
         "Quorvel」の状態"
         "を確認してください。"},
        {"remove", thrown(FileError(FileOperation::remove, "/c/autostart/a.desktop", EACCES, "rm")),
         "「/c/autostart/a.desktop」を削除できませんでした。フォルダー「/c/"
         "autostart」に書き込めませ"
         "ん。フォルダーの権限を確認してください。"},
        {"lock file", thrown(FileError(FileOperation::lock, "/d/.lock", EBUSY, "lock")),
         "「/d/.lock」を開けませんでした。フォルダー「/d」の状態を確認してください。"},
        {"a folder in a folder we may not write",
         thrown(FolderError(FileOperation::makeFolder, "/c/autostart", EACCES, "create folder")),
         "フォルダー「/c/autostart」を作成できませんでした。フォルダー「/"
         "c」に書き込めません。フォルダー"
         "の権限を確認してください。"},
        {"our folder owned by another user",
         thrown(FolderError(FileOperation::useFolder, "/data/Quorvel", EPERM, "owned")),
         "フォルダー「/data/"
         "Quorvel」を使用できませんでした。別のユーザーのフォルダーか、権限を変更でき"
         "ないフォルダーです。フォルダーの所有者と権限を確認してください。"},
        {"the standard library's folder error names its path",
         thrown(std::filesystem::filesystem_error(
             "create_directories", "/c/x", std::make_error_code(std::errc::permission_denied))),
         "「/c/x」を使用できませんでした。フォルダー「/"
         "c」に書き込めません。フォルダーの権限を確認し"
         "てください。"},
    };
}

// Failures from the session bus, the crypto layer and JSON decoding, plus throws that no case
// covers. Both of the last two must end in the generic sentence, even a thrown int that is not a
// std::exception.
std::vector<Case> otherCases() {
    using Bus = Error<DistributedNotificationError>;
    const std::string bus =
        "デスクトップのセッションバス（D-"
        "Bus）に接続できません。ログインし直してから、もう一度お試し"
        "ください。";
    // What anything unrecognized becomes, including an invalidName bus error, which is worded as
    // the program's fault rather than the bus's.
    const std::string unknown = "予期しないエラーが起きました。詳しい内容はログに記録しました。";
    // noSessionBus and postFailed both map to the same D-Bus sentence, since either way the user
    // can only log in again.
    return {
        {"no session bus", thrown(Bus(DistributedNotificationError::noSessionBus, "none")), bus},
        {"the bus refuses the signal", thrown(Bus(DistributedNotificationError::postFailed, "x")),
         bus},
        {"a name that cannot travel is our fault, not the bus's",
         thrown(Bus(DistributedNotificationError::invalidName, "x")), unknown},
        {"a key that cannot be used",
         thrown(CryptoError(CryptoErrorKind::invalidKey, "invalid key")),
         "暗号鍵を扱えませんでした。iPhoneとのペアリングをやり直してください。"},
        {"content that does not decode, named by the step's file",
         thrown(json::DecodeError(json::DecodeErrorKind::dataCorrupted, "", "not JSON")),
         "「/data/Quorvel/ble-bridge-state.json」の内容を読み取れませんでした。ファイルが壊れている"
         "可能性があります。"},
        {"any other exception", thrown(std::runtime_error("something odd")), unknown},
        {"not even a std::exception", thrown(42), unknown},
    };
}

// The step here carries a file, which only the JSON decode case uses: that sentence names the
// step's file, not anything in the error.
TEST(FailureWording, EachKindOfFailureHasItsSentence) {
    const OperationStep step{"filing the request", "/data/Quorvel/ble-bridge-state.json"};
    // Takes the three table builders by address so one loop runs them all; each call builds fresh
    // exception_ptrs.
    for (auto table : {&keychainCases, &fileCases, &otherCases}) {
        for (const Case& c : (*table)()) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(failureSentence(c.error, step), c.sentence);
        }
    }
}

// With a step that names no file, a decode failure still gets a sentence, one about saved data in
// general rather than a particular file.
TEST(FailureWording, ContentThatDoesNotDecodeWithoutAFileStillSaysWhat) {
    EXPECT_EQ(failureSentence(
                  thrown(json::DecodeError(json::DecodeErrorKind::keyNotFound, "id", "missing")),
                  {"reading", {}}),
              "保存されたデータの内容を読み取れませんでした。");
}

// The third argument is the fallback sentence for errors failureSentence cannot classify. A
// std::system_error with ENOENT from spawning falls into it here, and it replaces the generic
// sentence.
TEST(FailureWording, AnUnknownErrorTakesTheCallersSentence) {
    EXPECT_EQ(failureSentence(thrown(std::system_error(ENOENT, std::generic_category(), "spawn")),
                              {"starting", {}}, failureTexts::bridgeDaemonNotStarted),
              "QuorvelNativeHostを起動できませんでした。Pellorimを入れ直してください。");
    // A known kind keeps its own sentence.
    EXPECT_EQ(failureSentence(thrown(DeviceKeyStoreError::keychain(-25308, "")), {"making", {}},
                              failureTexts::bridgeDaemonNotStarted),
              "キーリングがロックされています。" + seahorse +
                  "でロックを解除してから、もう一度お試しください。");
}

// The real files: whatever stands in the way is looked up and named.
TEST(FailureWording, AFileWhereAFolderBelongsIsNamed) {
    // Real temporary XDG folders are used, because this wording inspects the file system to find
    // what stands in the way.
    testkit::TempXdgHome home;
    std::filesystem::create_directories(home.dataHome());
    // The state folder is created as a regular file, so any path under it fails with ENOTDIR.
    testkit::writeFile(home.stateFolder(), "a file where the folder belongs");
    const auto file = home.stateFolder() / "mac-targets.json";
    const std::string named = "「" + home.stateFolder().string() +
                              "」はフォルダーではなくファイルです。別の場所へ移してください。";
    struct FolderCase {
        const char* what;
        std::exception_ptr error;
        std::string sentence;
    };
    // Each expected sentence is the operation's lead for the failing path, followed by the same
    // sentence naming the blocking file. For the deeper path, the nearest missing folder ("a") is
    // also named as one that cannot be made, before the blocker.
    const std::vector<FolderCase> cases = {
        {"a file in it", thrown(FileError(FileOperation::write, file, ENOTDIR, "w")),
         "「" + file.string() + "」に保存できませんでした。" + named},
        {"the folder itself",
         thrown(
             FolderError(FileOperation::makeFolder, home.stateFolder(), ENOTDIR, "create folder")),
         "フォルダー「" + home.stateFolder().string() + "」を作成できませんでした。" + named},
        {"a file deeper down",
         thrown(FileError(FileOperation::read, home.stateFolder() / "a" / "b.json", ENOTDIR, "r")),
         "「" + (home.stateFolder() / "a" / "b.json").string() + "」を読み込めませんでした。" +
             "フォルダー「" + (home.stateFolder() / "a").string() + "」を作成できません。" + named},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty step, so the wording here must come from the error and the disk alone.
        EXPECT_EQ(failureSentence(c.error, {}), c.sentence);
    }
    // Once it is gone nothing blocks the way any more, and the sentence does not invent a file:
    // the folder is only missing, and the programs make it again.
    std::filesystem::remove(home.stateFolder());
    // The same stored error is worded again after the blocker is removed. The sentence therefore
    // follows the disk at the moment of wording and is not fixed inside the error.
    EXPECT_EQ(failureSentence(cases[0].error, {}),
              "「" + file.string() + "」に保存できませんでした。フォルダー「" +
                  home.stateFolder().string() + "」が見つかりません。もう一度お試しください。");
}

// A file that could not be written because its folder is missing names what keeps the folder
// from being made, as the user meets it: a folder above that takes no new entry, or a file in the
// way. The same look tells why the Bluetooth status cannot be shared there.
TEST(FailureWording, AFolderThatCannotBeMadeSaysWhy) {
    // folderRefusesFiles is checked both directly and through failureSentence, using ENOENT and
    // ENOTDIR, the errnos a write into a missing or blocked folder meets.
    testkit::TempXdgHome home;
    const auto data = home.dataHome();
    const auto folder = home.stateFolder();
    const auto file = folder / "mac-targets.json";
    const std::string notSaved = "「" + file.string() + "」に保存できませんでした。";
    const std::string cannotMake = "フォルダー「" + folder.string() + "」を作成できません。";
    // Which folder, if any, is made unwritable for a case, through testkit::UnwritableFolder,
    // after make() has built the layout.
    enum class Refusing { none, dataFolder, stateFolder };  // takes no new entry
    struct FolderCase {
        const char* what;
        std::function<void()> make;
        Refusing refusing;
        std::string why;  // after the file's lead; empty: a file can be made in the folder
    };
    const std::vector<FolderCase> cases = {
        {"the data folder takes no new entry", [&] { std::filesystem::create_directories(data); },
         Refusing::dataFolder,
         cannotMake + "フォルダー「" + data.string() +
             "」に書き込めません。フォルダーの権限を確認してください。"},
        {"a file in the data folder's place",
         [&] {
             // The root is made first so that the data folder's own name can hold a regular file.
             std::filesystem::create_directories(home.root());
             testkit::writeFile(data, "not a folder");
         },
         Refusing::none,
         cannotMake + "「" + data.string() +
             "」はフォルダーではなくファイルです。別の場所へ移してください。"},
        {"the folder is there but takes no new entry",
         [&] { std::filesystem::create_directories(folder); }, Refusing::stateFolder,
         "フォルダー「" + folder.string() +
             "」に書き込めません。フォルダーの権限を確認してください。"},
        {"nothing keeps the folder from being made",
         [&] { std::filesystem::create_directories(data); }, Refusing::none, ""},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from an empty home, so a layout left by the previous case cannot leak
        // in.
        std::filesystem::remove_all(home.root());
        c.make();
        // Held in an optional so it exists only when a case asks for it, and it ends with the
        // iteration.
        std::optional<testkit::UnwritableFolder> unwritable;
        if (c.refusing != Refusing::none) {
            unwritable.emplace(c.refusing == Refusing::dataFolder ? data : folder);
            // Where the folder cannot be made unwritable, the test is skipped rather than checked
            // against a folder that still takes entries. GTEST_SKIP leaves the whole test body, so
            // later cases do not run either.
            if (!unwritable->made())
                GTEST_SKIP() << unwritable->whyNotMade();
        }
        // An empty why means nothing refuses, so folderRefusesFiles must return nullopt.
        EXPECT_EQ(failureTexts::folderRefusesFiles(folder),
                  c.why.empty() ? std::nullopt : std::optional<std::string>(c.why));
        if (c.refusing == Refusing::stateFolder)
            continue;  // the folder is there: a write in it meets EACCES, worded by its errno
        // When nothing blocks the folder, a failed write is worded as a missing folder to retry.
        // Otherwise the sentence carries the same reason folderRefusesFiles gave.
        const std::string expected =
            c.why.empty()
                ? "フォルダー「" + folder.string() + "」が見つかりません。もう一度お試しください。"
                : c.why;
        // Both errnos must give the same sentence: a missing folder and a file in a folder's place
        // are told apart by looking at the disk, not by the errno.
        for (int number : {ENOENT, ENOTDIR})
            EXPECT_EQ(
                failureSentence(thrown(FileError(FileOperation::write, file, number, "w")), {}),
                notSaved + expected)
                << number;
    }
}

// Status codes, errno texts and the libraries' words are for the log, never the window.
TEST(FailureWording, NoSentenceCarriesTheTechnicalDetail) {
    for (auto table : {&keychainCases, &fileCases, &otherCases}) {
        for (const Case& c : (*table)()) {
            SCOPED_TRACE(c.what);
            // Worded with an empty step, so no step text can carry detail into the sentence.
            const std::string sentence = failureSentence(c.error, {});
            // Fragments that would only appear if detail leaked: status numbers ("-25" catches a
            // leaked negative status), errno wording, and the cases' library messages.
            std::vector<std::string> details{"-25",
                                             "status",
                                             "errno",
                                             "Permission",
                                             "No such",
                                             "Not a directory",
                                             "keyring to store",
                                             "invalid key"};
            // The errno texts as the system words them in the session's language too.
            for (int number : {EACCES, ENOENT, ENOTDIR})
                details.push_back(std::generic_category().message(number));
            // Every case's sentence is checked against every fragment, so detail cannot reach the
            // window through any kind of failure.
            for (const std::string& detail : details)
                EXPECT_EQ(sentence.find(detail), std::string::npos) << sentence;
        }
    }
}

// Filled by keepWarnings. It is global because a Qt message handler is a plain function pointer
// and cannot capture state.
std::vector<std::string> warnings;

// Records warnings only; other message types pass through unrecorded.
void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg)
        warnings.push_back(text.toStdString());
}

TEST(FailureWording, TheLogLineHoldsTheDetailAndWhatWasShown) {
    warnings.clear();
    // The previous handler is restored right after the call, so later tests log as before. An
    // ASSERT placed before the restore would leave this handler installed.
    const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
    const std::string shown = wordFailureForWindow(
        lcModel, {"saving the lock targets", "/data/Quorvel/mac-targets.json"},
        thrown(FileError(FileOperation::write, "/data/Quorvel/mac-targets.json", ENOSPC,
                         "create a temporary file for /data/Quorvel/mac-targets.json")));
    qInstallMessageHandler(previous);
    // Exactly one warning, holding both the detail and the shown sentence on a single line.
    ASSERT_EQ(warnings.size(), 1u);
    // Layout: step (file): the error's own text: strerror for the errno; shown: the window
    // sentence. Here that is "saving the lock targets (/data/Quorvel/mac-targets.json): create a
    // temporary file for …: <strerror(ENOSPC)>; shown: …".
    EXPECT_EQ(warnings[0],
              "saving the lock targets (/data/Quorvel/mac-targets.json): create a temporary file "
              "for /data/Quorvel/mac-targets.json: " +
                  std::string(std::strerror(ENOSPC)) + "; shown: " + shown);
}

}  // namespace
}  // namespace quorvel
