/*
 * Turns a caught exception into the one sentence a window shows, and logs it beside the error's
 * technical text. failureSentence rethrows the stored exception and picks a failureTexts wording
 * by the exception's type. wordFailureForWindow calls it, then hands the step, the error's
 * description and that sentence to reportFailure, so the log line carries exactly the sentence
 * shown. The overload without a RepeatedFailure passes a fresh one to the other.
 */
#include "QuorvelMac/model/failure_wording.hpp"

#include "QuorvelPlatform/logging/failure_report.hpp"
#include "QuorvelPlatform/notifications/distributed_notification_bus.hpp"
#include "QuorvelShared/crypto/crypto_error.hpp"
#include "QuorvelShared/crypto/unlock_context_crypto_error.hpp"
#include "QuorvelShared/devicekeys/device_key_store_error.hpp"
#include "QuorvelShared/support/event_boundary.hpp"
#include "QuorvelShared/support/file_error.hpp"
#include "QuorvelShared/support/json_errors.hpp"

namespace quorvel {

std::string failureSentence(const std::exception_ptr& error, const OperationStep& step,
                            std::string_view unknown) {
    try {
        // Rethrowing lets each catch clause below test the stored exception's type; the first
        // clause that matches picks the wording.
        std::rethrow_exception(error);
    } catch (const files::FileFailure& failure) {
        return failureTexts::file(failure.operation(), failure.path(), failure.errorNumber());
    } catch (const std::filesystem::filesystem_error& failure) {
        // The standard library's own: the folder or file is known, what was done with it not.
        return failureTexts::fileInUnknownUse(failure.path1(), failure.code().value());
    } catch (const DeviceKeyStoreError& failure) {
        // invalidData gets the no-bytes sentence; every other code is worded by the status value
        // the keychain returned.
        if (failure.code() == DeviceKeyStoreErrorCode::invalidData)
            return failureTexts::keychainWithoutData();
        return failureTexts::keychain(failure.status());
    } catch (const Error<DistributedNotificationError>& failure) {
        // An invalid name falls to the caller's unknown sentence; every other bus failure gets the
        // unreachable-bus sentence.
        if (failure.code() == DistributedNotificationError::invalidName)
            return std::string(unknown);
        return failureTexts::busUnreachable();
    } catch (const CryptoError&) {
        return failureTexts::unusableKey();
    } catch (const Error<UnlockContextCryptoError>&) {
        return failureTexts::unusableKey();
    } catch (const json::DecodeError&) {
        // The decode error names no file, so the step's file is used; when the step has none,
        // undecodable gives its generic stored-data sentence.
        return failureTexts::undecodable(step.file);
    } catch (...) {
        // Any other type, including exceptions not derived from std::exception, gets the caller's
        // unknown sentence.
        return std::string(unknown);
    }
}

std::string wordFailureForWindow(QMessageLogger::CategoryFunction category,
                                 const OperationStep& step, const std::exception_ptr& error,
                                 std::string_view unknown) {
    RepeatedFailure fresh;  // finds any failure new
    return wordFailureForWindow(category, fresh, step, error, unknown);
}

std::string wordFailureForWindow(QMessageLogger::CategoryFunction category,
                                 RepeatedFailure& repeated, const OperationStep& step,
                                 const std::exception_ptr& error, std::string_view unknown) {
    const std::string sentence = failureSentence(error, step, unknown);
    // The sentence is built first so the log line holds the very text returned; whether the line
    // is written is left to reportFailure with `repeated`.
    reportFailure(category, repeated, step, describeException(error) + "; shown: " + sentence);
    return sentence;
}

}  // namespace quorvel
