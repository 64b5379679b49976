// The type of a figure set for the page: --font, --font-size, --font-scale,
// --title and --no-title, read back from the PDF as a reader's tools see it.

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>


namespace {

struct TypeRun {
    int status = -1;
    QString err;
};

TypeRun render_uv(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(VIRELLE_RENDER_BINARY), QStringList{"uv", "--set", "uv_resolution=20"} + args);
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

QString tool_output(const QString& name, const QStringList& args)
{
    QProcess p;
    p.start(name, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << name.toStdString() << " (scripts/setup installs it)";
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Height of pdftotext's box of the first word `text` (ascent to descent,
// about 1.12 times the size in points for Liberation Sans); 0 when absent.
double word_height(const QString& bbox, const QString& text)
{
    const auto m = QRegularExpression(QStringLiteral("yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">") +
                                      QRegularExpression::escape(text) + "<")
                       .match(bbox);
    return m.hasMatch() ? m.captured(2).toDouble() - m.captured(1).toDouble() : 0;
}

} // namespace

TEST(FigureType, SizesFamilyAndTitleReachThePdf)
{
    QTemporaryDir dir;
    const auto pdf = [&](const QString& name, const QStringList& args) {
        const QString path = dir.filePath(name);
        const TypeRun r = render_uv(args + QStringList{"-o", path});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return path;
    };
    const QString plain = tool_output("pdftotext", {"-bbox", pdf("plain.pdf", {}), "-"});
    const double tick = word_height(plain, "0.4"), title = word_height(plain, "Diagram");
    ASSERT_GT(tick, 0);
    ASSERT_GT(title, 0);

    // --font-size sets the ticks in points; the title keeps its proportion
    // (14 to 10), and --font-scale multiplies on top.
    const QString small = tool_output("pdftotext", {"-bbox", pdf("small.pdf", {"--font-size", "7"}), "-"});
    EXPECT_NEAR(word_height(small, "0.4"), tick * 0.7, 0.02);
    EXPECT_NEAR(word_height(small, "Diagram"), title * 0.7, 0.02);
    EXPECT_NEAR(word_height(small, "0.4") / 1.117, 7.0, 0.1); // Liberation Sans's ascent + descent
    const QString scaled =
        tool_output("pdftotext", {"-bbox", pdf("scaled.pdf", {"--font-size", "7", "--font-scale", "2"}), "-"});
    EXPECT_NEAR(word_height(scaled, "0.4"), tick * 1.4, 0.03);

    // Every text in the family asked for, wavelength labels included.
    const QString fonts = tool_output("pdffonts", {pdf("serif.pdf", {"--font", "DejaVu Serif"})});
    const QStringList lines = fonts.split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith("DejaVuSerif")) << line.toStdString();

    // A title of one's own, or none; without one the page is shorter.
    const QString own = tool_output("pdftotext", {pdf("own.pdf", {"--title", "Fig. 3"}), "-"});
    EXPECT_TRUE(own.contains("Fig. 3"));
    EXPECT_FALSE(own.contains("Diagram"));
    const QString untitled_pdf = pdf("none.pdf", {"--no-title"});
    EXPECT_FALSE(tool_output("pdftotext", {untitled_pdf, "-"}).contains("Diagram"));
    const auto page_height = [&](const QString& path) {
        const auto m = QRegularExpression(QStringLiteral("Page size:\\s+[0-9.]+ x ([0-9.]+) pts"))
                           .match(tool_output("pdfinfo", {path}));
        return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
    };
    EXPECT_LT(page_height(untitled_pdf), page_height(dir.filePath("plain.pdf")) - 10);
}

TEST(FigureType, BadValuesAreRefused)
{
    struct Case {
        QStringList args;
        const char* says;
    };
    const Case cases[] = {
        {{"--font-size", "3"}, "--font-size \"3\": give a number from 4 to 40"},
        {{"--font-size", "ten"}, "--font-size \"ten\": give a number from 4 to 40"},
        {{"--font-scale", "0"}, "--font-scale \"0\": give a number from 0.25 to 4"},
        {{"--font-scale", "nan"}, "give a number from 0.25 to 4"},
        {{"--font", ""}, "--font \"\": give a font family's name"},
        {{"--title", "a\nb"}, "--title \"a\\nb\": a title of printable characters on one line"},
        {{"--title", "x", "--no-title"}, "--title and --no-title: give one or the other"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const TypeRun r = render_uv(c.args + QStringList{"-o", dir.filePath("x.png")});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath("x.png")));
    }
}
