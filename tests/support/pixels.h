#pragma once

// Pixel checks of rendered widgets and icons, and a place to keep the renders for a person.

#include <QDir>
#include <QImage>
#include <QString>
#include <QtTest>

constexpr QRgb kOpaque = 0xff000000;

// Each channel, alpha included, within the tolerance.
inline bool near(QRgb actual, QRgb expected, int tolerance = 3)
{
    return qAbs(qRed(actual) - qRed(expected)) <= tolerance
        && qAbs(qGreen(actual) - qGreen(expected)) <= tolerance
        && qAbs(qBlue(actual) - qBlue(expected)) <= tolerance
        && qAbs(qAlpha(actual) - qAlpha(expected)) <= tolerance;
}

inline QString describe(QRgb color)
{
    return QStringLiteral("#%1 alpha %2").arg(color & 0xffffff, 6, 16, QLatin1Char('0')).arg(qAlpha(color));
}

// With ZEL_LOOK_PNG_DIR set, the render is kept there for a person to review.
inline void keepForReview(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("ZEL_LOOK_PNG_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QVERIFY(image.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
}
