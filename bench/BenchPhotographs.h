#pragma once

// The generated 12-megapixel photographs that the import and viewer benchmarks work on.

#include <QImage>
#include <QRandomGenerator>
#include <QString>

#include <cmath>
#include <cstdlib>

namespace BenchPhotographs {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// A photograph-like picture: broad gradients and soft shapes with fine grain, the same for
// the same index on every run.
inline QImage photograph(int index)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    QRandomGenerator noise(quint32(0x5eed0000 + index));
    const double phase = index * 0.7;
    for (int y = 0; y < kHeight; ++y) {
        uchar *line = image.scanLine(y);
        const double fy = double(y) / kHeight;
        for (int x = 0; x < kWidth; ++x) {
            const double fx = double(x) / kWidth;
            const double wave = std::sin(fx * 6.0 + phase) * std::cos(fy * 4.0 - phase);
            const quint32 grain = noise.generate();
            const int n0 = int(grain & 0x1F) - 16;
            const int n1 = int((grain >> 8) & 0x1F) - 16;
            const int n2 = int((grain >> 16) & 0x1F) - 16;
            line[3 * x] = uchar(qBound(0, int(60 + 120 * fx + 50 * wave) + n0, 255));
            line[3 * x + 1] = uchar(qBound(0, int(90 + 100 * fy - 40 * wave) + n1, 255));
            line[3 * x + 2] = uchar(qBound(0, int(140 - 80 * fx * fy + 30 * wave) + n2, 255));
        }
    }
    return image;
}

// Points the home and the XDG folders into the folder, so that nothing of the user's is read or
// written, and runs offscreen unless told otherwise. Before the application object is made.
inline void useHomeIn(const QString &folder)
{
    const QByteArray root = folder.toUtf8();
    setenv("HOME", (root + "/home").constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/home/.local/share").constData(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/home/.config").constData(), 1);
    setenv("XDG_CACHE_HOME", (root + "/home/.cache").constData(), 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace BenchPhotographs
