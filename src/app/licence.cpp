#include "app/licence.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <QStringDecoder>

namespace virelle {

namespace {

// Qt's decoder refuses what is not UTF-8: bytes that start no character,
// overlong forms, surrogates, values past U+10FFFF and, being stateless, a
// character cut off at the end.
bool is_utf8(const std::string& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding runs when its result becomes a QString.
    const QString decoded = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

} // namespace

LicenceText read_licence_file(const std::string& path)
{
    LicenceText r;
    auto fail = [&](const std::string& why) {
        r.error = "cannot read licence notice \"" + path + "\": " + why;
        return r;
    };
    // Plain reads report every failure, a directory in the file's place
    // included, where a stream would read it as an empty text.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(std::strerror(errno));
    std::string text;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            return fail(std::strerror(err));
        }
        if (n == 0)
            break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    if (!is_utf8(text)) {
        r.error = "licence notice \"" + path + "\" is not valid UTF-8 text";
        return r;
    }
    r.text = std::move(text);
    r.ok = true;
    return r;
}

LicenceText read_licence_beside_program()
{
    char exe[PATH_MAX];
    const ssize_t len = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (len <= 0) {
        LicenceText r;
        r.error = std::string("cannot locate the program's own file: ") + std::strerror(errno);
        return r;
    }
    std::string dir(exe, static_cast<size_t>(len));
    dir = dir.substr(0, dir.find_last_of('/') + 1);
    return read_licence_file(dir + "LICENSE.txt");
}

} // namespace virelle
