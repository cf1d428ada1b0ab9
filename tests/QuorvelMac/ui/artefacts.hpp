#pragma once

// Where the view tests leave pictures for people to look at: under the build folder, in a folder
// for the set of fonts the session draws with (QUORVEL_TEST_FONTS, see scripts/test-env.sh) and
// the language it runs in ("debian-C", "japanese-ja_JP"), so that the runs in each keep theirs.
#include <QDir>
#include <QImage>
#include <QLocale>
#include <QString>
#include <QtGlobal>

namespace quorvel::ui::testing {

inline QString artefactPath(const QString& fileName) {
    const QString fonts = qEnvironmentVariable("QUORVEL_TEST_FONTS", QStringLiteral("debian"));
    QDir folder(QStringLiteral(QUORVEL_UI_ARTEFACTS "/%1-%2").arg(fonts, QLocale::system().name()));
    folder.mkpath(QStringLiteral("."));
    return folder.filePath(fileName);
}

// True when the picture holds more than one colour over a noticeable share of its pixels: a blank
// or single-colour window fails.
inline bool isNonBlank(const QImage& image) {
    if (image.isNull() || image.width() < 8 || image.height() < 8) {
        return false;
    }
    const QRgb first = image.pixel(0, 0);
    qsizetype differing = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            differing += image.pixel(x, y) != first;
        }
    }
    return differing * 4 * 100 / (qsizetype(image.width()) * image.height()) >= 1;
}

}  // namespace quorvel::ui::testing
