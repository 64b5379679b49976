#pragma once
// What the tests that paint under tight limits ask of the process and of
// the pictures it made.

#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <QImage>

namespace virelle::testing {

// Bytes of address space the process has now.
inline rlim_t address_space()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return static_cast<rlim_t>(statm.readAll().split(' ').value(0).toULongLong()) *
        static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// Whether a picture shows a diagram's colours (and not only white, grey or
// black, as an empty or failed paint would).
inline bool colourful(const QImage& img)
{
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3) {
            const QRgb c = img.pixel(x, y);
            if (std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)}) > 100)
                return true;
        }
    return false;
}

} // namespace virelle::testing
