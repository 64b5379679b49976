// Reading the licence notice: whole files of UTF-8 text, and nothing else.

#include <functional>
#include <string>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/licence.h"
#include "support/file_helpers.h"

using namespace virelle;
using virelle::testing::write_file;

// Every case overwrites the same file and reads it back, so a result can only come from the bytes
// just written.
TEST(Licence, ReadsUtf8TextWholeAndRefusesEverythingElse)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
    };
    // The refused sequences sit right at the limits of UTF-8. F4 8F BF BF is U+10FFFF, while F4 90
    // 80 80 would be 0x110000. E0 80 AF spells the slash, 0x2F, in three bytes instead of one, and
    // ED A0 80 would be the surrogate U+D800. The NUL case passes its length because a plain
    // literal would end at the NUL.
    const Case cases[] = {
        {"ASCII", "MIT License\n\nCopyright\n", true},
        {"empty", "", true},
        {"two-, three- and four-byte characters", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", true},
        {"a byte-order mark", "\xef\xbb\xbfMIT", true},
        {"a NUL byte", std::string("a\0b", 3), true},
        {"the last character, U+10FFFF", "\xf4\x8f\xbf\xbf", true},
        {"Latin-1", "caf\xe9\n", false},
        {"a stray continuation byte", "a\x80", false},
        {"a byte that starts nothing", "\xff\xfe", false},
        {"an overlong NUL", "\xc0\x80", false},
        {"an overlong slash", "\xe0\x80\xaf", false},
        {"a surrogate", "\xed\xa0\x80", false},
        {"past U+10FFFF", "\xf4\x90\x80\x80", false},
        {"a character cut off at the end", "MIT \xe2\x82", false},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LICENSE.txt"));
    for (const Case& c : cases) {
        ASSERT_TRUE(write_file(path, QByteArray::fromStdString(c.bytes)));
        const LicenceText r = read_licence_file(path.toStdString());
        EXPECT_EQ(r.ok, c.ok) << c.what;
        if (c.ok) {
            // The comparison is byte for byte: the byte-order mark stays in the text, and the NUL
            // does not cut it short.
            EXPECT_EQ(r.text, c.bytes) << c.what;
        } else {
            EXPECT_NE(r.error.find("not valid UTF-8"), std::string::npos) << c.what << ": " << r.error;
            // No part of the text is handed out, not even the valid characters before the bad
            // byte, such as "caf".
            EXPECT_TRUE(r.text.empty()) << c.what;
        }
    }
}

// Only a regular file of at most 1 MiB is read; anything else is refused at
// once, without blocking on it or reading it without end.
TEST(Licence, RefusesWhatIsNotARegularFileOfSaneSize)
{
    QTemporaryDir dir;
    struct Case {
        const char* what;
        // Called only when the loop reaches the case, so each file, link or FIFO is created just
        // before it is read.
        std::function<QString()> make; // gives the path to read
        bool ok;
        const char* reason;
    };
    const auto write = [&](const char* name, qint64 size) {
        const QString path = dir.filePath(QLatin1String(name));
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns a
        // path. The content is plain ASCII, so only the size can decide the result.
        EXPECT_TRUE(write_file(path, QByteArray(size, 'a')));
        return path;
    };
    const Case cases[] = {
        {"a FIFO without a writer",
         [&] {
             const QString path = dir.filePath(QStringLiteral("fifo"));
             // An ordinary open for reading would wait here for a writer that never comes, so a
             // reader that does not check the file type first hangs the test.
             EXPECT_EQ(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
             return path;
         },
         false, "not a regular file"},
        {"a link to /dev/zero",
         [&] {
             const QString path = dir.filePath(QStringLiteral("zero"));
             // The link itself sits in the temporary directory; the refusal has to come from the
             // device it points to.
             EXPECT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
             return path;
         },
         false, "not a regular file"},
        {"/dev/null itself", [] { return QStringLiteral("/dev/null"); }, false, "not a regular file"},
        {"a directory", [&] { return dir.path(); }, false, "Is a directory"},
        {"exactly 1 MiB", [&] { return write("full", kMaxLicenceBytes); }, true, ""},
        {"one byte more", [&] { return write("over", kMaxLicenceBytes + 1); }, false, "larger than 1 MiB"},
    };
    for (const Case& c : cases) {
        const QString path = c.make();
        const LicenceText r = read_licence_file(path.toStdString());
        EXPECT_EQ(r.ok, c.ok) << c.what << ": " << r.error;
        if (c.ok) {
            // The one accepted case is exactly at the limit, so its full size is the expected
            // length.
            EXPECT_EQ(r.text.size(), static_cast<std::size_t>(kMaxLicenceBytes)) << c.what;
        } else {
            EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.what << ": " << r.error;
            // The message must name the path as it was given, which for the link is the link's own
            // path.
            EXPECT_NE(r.error.find(path.toStdString()), std::string::npos) << c.what << ": " << r.error;
            EXPECT_TRUE(r.text.empty()) << c.what;
        }
    }
}
