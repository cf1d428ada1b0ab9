#pragma once

// Keeping what code in the test's own process reports through Qt's logging, for a test that
// awaits a report as the sign that something has happened. Header-only, so that the test kit
// itself stays free of Qt.
#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>
#include <mutex>
#include <string>
#include <vector>

namespace quorvel::testkit {

// While it lives, every warning is kept as "category: text" and still passed on to the handler
// it replaced. One at a time.
class KeptWarnings {
public:
    KeptWarnings() {
        const std::lock_guard lock(mutex());
        current() = this;
        previous_ = qInstallMessageHandler(keep);
    }
    ~KeptWarnings() {
        const std::lock_guard lock(mutex());
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    KeptWarnings(const KeptWarnings&) = delete;
    KeptWarnings& operator=(const KeptWarnings&) = delete;

    // Whether a warning kept so far contains `text`.
    bool hold(const std::string& text) const {
        const std::lock_guard lock(mutex());
        for (const std::string& line : lines_) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

private:
    // Qt may log from its own threads.
    static std::mutex& mutex() {
        static std::mutex shared;
        return shared;
    }
    static KeptWarnings*& current() {
        static KeptWarnings* kept = nullptr;
        return kept;
    }
    static void keep(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        const std::lock_guard lock(mutex());
        KeptWarnings* kept = current();
        if (!kept)
            return;
        if (type == QtWarningMsg) {
            kept->lines_.push_back(std::string(context.category ? context.category : "default") +
                                   ": " + text.toStdString());
        }
        if (kept->previous_)
            kept->previous_(type, context, text);
    }

    QtMessageHandler previous_ = nullptr;
    std::vector<std::string> lines_;
};

}  // namespace quorvel::testkit
