// Reading the licence notice: whole files of UTF-8 text, and nothing else.

#include <string>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/licence.h"

using namespace virelle;

TEST(Licence, ReadsUtf8TextWholeAndRefusesEverythingElse)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
    };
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
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes.data(), static_cast<qint64>(c.bytes.size()));
        }
        const LicenceText r = read_licence_file(path.toStdString());
        EXPECT_EQ(r.ok, c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(r.text, c.bytes) << c.what;
        } else {
            EXPECT_NE(r.error.find("not valid UTF-8"), std::string::npos) << c.what << ": " << r.error;
            EXPECT_TRUE(r.text.empty()) << c.what;
        }
    }
}
