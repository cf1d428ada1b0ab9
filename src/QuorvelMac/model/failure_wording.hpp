#pragma once

// How a failure reaches a window: one Japanese sentence (failure_texts.hpp) that says what failed
// and, where the user can act, what to do. The same call writes the technical detail (the step,
// its file, the error's own text with its status code or errno text) as one line of the caller's
// logging category, beside the sentence shown, so that the window and the log never disagree.
#include <QLoggingCategory>
#include <exception>
#include <string>
#include <string_view>

#include "QuorvelMac/model/failure_texts.hpp"
#include "QuorvelShared/support/operation_step.hpp"
#include "QuorvelShared/support/repeated_failure.hpp"

namespace quorvel {

// The sentence for `error`, caught while doing `step`. The step's file serves an error that names
// no file of its own (content that does not decode); `unknown` is the sentence for an error of a
// kind the wording does not know.
std::string failureSentence(const std::exception_ptr& error, const OperationStep& step,
                            std::string_view unknown = failureTexts::unknown);

// The sentence, after writing "<step> (<file>): <error's text>; shown: <sentence>" to `category`.
std::string wordFailureForWindow(QMessageLogger::CategoryFunction category,
                                 const OperationStep& step, const std::exception_ptr& error,
                                 std::string_view unknown = failureTexts::unknown);

// The same for work that runs again and again: the line is written only when `repeated` finds it
// new.
std::string wordFailureForWindow(QMessageLogger::CategoryFunction category,
                                 RepeatedFailure& repeated, const OperationStep& step,
                                 const std::exception_ptr& error,
                                 std::string_view unknown = failureTexts::unknown);

}  // namespace quorvel
