#include "app/licence.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringDecoder>

#include "settings/printable_text.h"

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
        r.error = "cannot read licence notice " + in_quotes(path) + ": " + why;
        return r;
    };
    // Opened without blocking, so that a FIFO or a device in the file's place
    // cannot hold the start; only a regular file of sane size is read. Plain
    // reads report every failure, where a stream would read a directory as
    // an empty text.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return fail(std::strerror(errno));
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return fail(std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        return fail(std::strerror(EISDIR));
    if (!S_ISREG(st.st_mode))
        return fail("not a regular file");
    if (st.st_size > kMaxLicenceBytes)
        return fail("larger than 1 MiB");
    std::string text;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(std::strerror(errno));
        }
        if (n == 0)
            break;
        text.append(buf, static_cast<size_t>(n));
        // The size was checked, but a file may grow while it is read.
        if (text.size() > static_cast<std::size_t>(kMaxLicenceBytes))
            return fail("larger than 1 MiB");
    }
    if (!is_utf8(text)) {
        r.error = "licence notice " + in_quotes(path) + " is not valid UTF-8 text";
        return r;
    }
    r.text = std::move(text);
    r.ok = true;
    return r;
}

std::optional<std::string> program_directory(std::string* error)
{
    char exe[PATH_MAX];
    const ssize_t len = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (len <= 0) {
        if (error)
            *error = std::string("cannot locate the program's own file: ") + std::strerror(errno);
        return std::nullopt;
    }
    const std::string path(exe, static_cast<size_t>(len));
    return path.substr(0, path.find_last_of('/') + 1);
}

LicenceText read_licence_beside_program()
{
    LicenceText r;
    const auto dir = program_directory(&r.error);
    if (!dir)
        return r;
    return read_licence_file(*dir + "LICENSE.txt");
}

} // namespace virelle
