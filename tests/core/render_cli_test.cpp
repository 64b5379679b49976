// virelle-render run as a process: what it writes, and how it refuses.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "colour/illuminants.h"
#include "colour/rgb_gamuts.h"
#include "settings/diagram_settings.h"
#include "settings/diagram_system.h"
#include "support/file_helpers.h"
#include "support/process_runner.h"

using namespace virelle;
using virelle::testing::Command;
using virelle::testing::command;
using virelle::testing::files_in;
using virelle::testing::finish;
using virelle::testing::read_file;
using virelle::testing::run;
using virelle::testing::run_tool;
using virelle::testing::RunResult;
using virelle::testing::start;
using virelle::testing::wait_for_child;
using virelle::testing::write_file;

namespace {

// The build supplies this path as a string literal, which QStringLiteral needs because it builds
// the string at compile time. The test below that copies the program and render_raw use the macro
// directly, because they need a plain C string or a fresh copy.
const QString kRender = QStringLiteral(VIRELLE_RENDER_BINARY);

// Runs the renderer to its end; most tests here go through it. env becomes the whole environment
// of the child instead of being added to the inherited one, so a caller that wants to change one
// variable starts from systemEnvironment() and edits that copy.
RunResult render(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    Command c = command(kRender, args);
    c.env = env;
    return run(c);
}

// A shell runs the renderer, so that arguments can hold bytes that are not
// UTF-8 (QProcess takes its arguments as text). script gets the program as $R.
RunResult render_from_shell(const QString& script, const QString& cwd)
{
    // The script is a single argument of sh -c, so redirections, quotes and printf substitutions
    // in it are the shell's work. That is how a test can close a descriptor or build an argument
    // out of raw bytes.
    Command c = command(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The path travels in the environment rather than being pasted into the script. Scripts write
    // it as "$R", and a path with spaces or quotes in it then needs no escaping.
    env.insert(QStringLiteral("R"), kRender);
    c.env = env;
    // The scripts name their outputs relatively, such as x.png. Running in the test's own folder
    // makes a file written by mistake show up there, where files_in looks.
    c.cwd = cwd;
    return run(c);
}

// As render(), with a limit in the child: RLIMIT_FSIZE (bytes a file may
// have, 0: not even one; SIGXFSZ ignored there, so writes past it fail with
// "File too large") or RLIMIT_AS (bytes of address space).
RunResult render_limited(const QStringList& args, rlim_t limit, int resource = RLIMIT_FSIZE)
{
    Command c = command(kRender, args);
    // Ignored signals and resource limits both survive an exec, so what is set here in the child
    // still holds once the renderer runs, while the test process keeps its own limits and can go
    // on writing files.
    c.in_child = [limit, resource] {
        std::signal(SIGXFSZ, SIG_IGN);
        // setrlimit takes the soft and the hard limit together. The present pair is read first so
        // that the hard limit goes back unchanged and only the soft one, the limit that is
        // enforced, is lowered.
        rlimit r{};
        getrlimit(resource, &r);
        r.rlim_cur = limit;
        setrlimit(resource, &r);
    };
    return run(c);
}

} // namespace

// Six cases cover the six systems, named by their displayed text (Yxy, L*a*b*, HSV(3d)), by number
// (2) or by short alias (uv, hsv2d). Between them they also go through all five file types and
// give settings of each system, with a wavelength and a grid switch among them.
TEST(RenderCli, WritesEverySystemByAnyOfItsNames)
{
    // The folder and everything in it is deleted when this object goes out of scope, also when an
    // ASSERT leaves the test early, so the tests do no cleaning up of their own at the end.
    QTemporaryDir dir;
    struct Case {
        const char* system;
        const char* file;
        QStringList extra;
    };
    // Small resolutions keep the sample counts, and so the running time, low; the tests of the
    // command line do not depend on how fine a figure is.
    const Case cases[] = {
        {"Yxy", "yxy.png", {"--set", "xy_resolution=40", "--set", "WL=off"}},
        {"2", "luv.jpg", {"--set", "usvs_resolution=20", "--set", "L=70"}},
        {"uv", "uv.tif", {"--set", "uv_resolution=30", "--set", "GL=off"}},
        {"L*a*b*", "lab.svg", {"--set", "ab_resolution=10"}},
        {"hsv2d", "wheel.pdf", {"--set", "V=0.5", "--set", "HS_resolution=20"}},
        {"HSV(3d)", "cyl.png", {"--set", "start_angle=0.5", "--set", "theta_resolution=10"}},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.file);
        const RunResult r = render(QStringList{c.system, "-o", path, "--dpi", "100"} + c.extra);
        EXPECT_EQ(r.status, 0) << c.system << ": " << r.err.toStdString();
        EXPECT_TRUE(QFileInfo::exists(path)) << c.file;
    }
    // The loop only asks whether each file exists. Decoding the PNG and parsing the SVG would
    // catch a file that is there but holds no picture.
    EXPECT_FALSE(QImage(dir.filePath("yxy.png")).isNull());
    EXPECT_TRUE(QSvgRenderer(dir.filePath("lab.svg")).isValid());
}

// Picture a takes the default size and b names 630x630 at twice the dpi. A width ratio of 2
// therefore checks two things: that the dpi scales the picture, and that the default size is
// 630x630. The small tolerance allows for widths being whole pixels.
TEST(RenderCli, SizeAndDpiSetThePicture)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.png"), b = dir.filePath("b.png");
    ASSERT_EQ(render({"yxy", "--set", "xy_resolution=20", "-o", a, "--dpi", "100"}).status, 0);
    ASSERT_EQ(render({"yxy", "--set", "xy_resolution=20", "-o", b, "--dpi", "200", "--size", "630x630"}).status, 0);
    const QImage ia(a), ib(b);
    EXPECT_NEAR(double(ib.width()) / ia.width(), 2.0, 0.02);
    // The resolution is stored as whole dots per metre. 200 dpi is 200 / 0.0254 = 7874.02, kept as
    // 7874, which comes back as 199.9995, hence a tolerance instead of equality.
    EXPECT_NEAR(ib.dotsPerMeterX() * 0.0254, 200, 0.5);
    // The default is the window's canvas at 400 dpi.
    const QString c = dir.filePath("c.png");
    // With neither --size nor --dpi the width should be 400 / 100 = 4 times that of a. The
    // tolerance of 0.04 is the same one per cent as for the factor of 2 above.
    ASSERT_EQ(render({"yxy", "--set", "xy_resolution=20", "-o", c}).status, 0);
    EXPECT_NEAR(double(QImage(c).width()) / ia.width(), 4.0, 0.04);
}

// Status 2 stands for a command line that is refused, as against status 1 for a file that could
// not be written. Each case also has to say which option, setting or value was at fault.
TEST(RenderCli, BadValuesAreRefusedAndNothingIsWritten)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("x.png");
    struct Case {
        QStringList args;
        int status;
        const char* says;
    };
    // Some values are close to good ones. 600.0 is whole in value but not written as a whole
    // number. The thirty-digit number fits no built-in integer, so it must be reported as out of
    // range and not wrap round. A start_angle of 1.5 lies within 0 to 2 and is refused only
    // because end_angle is 1.
    const Case cases[] = {
        {{"yxy", "--set", "bright_Y=150"}, 2, "bright_Y: \"150\" is out of range (accepted: 0 to 100)"},
        {{"yxy", "--set", "xy_resolution=600.0"}, 2, "xy_resolution"},
        {{"yxy", "--set", "xy_resolution=123456789012345678901234567890"}, 2, "out of range"},
        {{"hsv2d", "--set", "V=nan"}, 2, "V: \"nan\" is out of range"},
        {{"hsv3d", "--set", "start_angle=1.5", "--set", "end_angle=1"},
         2,
         "start_angle: \"1.5\" is out of range (accepted: 0 to 2, not above end_angle)"},
        {{"luv", "--set", "us_min=10"}, 2, "us_min"},
        {{"yxy", "--set", "WL=maybe"}, 2, "WL"},
        {{"yxy", "--set", "colour=red"}, 2, "no setting is called \"colour\""},
        // A setting or a switch of another system is refused, not ignored.
        {{"yxy", "--set", "us_min=-5"}, 2, "us_min is not a setting of Yxy"},
        {{"Yxy", "--set", "V=0.5"}, 2, "V is not a setting of Yxy"},
        {{"lab", "--set", "WL=off"}, 2, "WL is not a setting of L*a*b*"},
        {{"hsv3d", "--set", "GL=on"}, 2, "GL is not a setting of HSV(3d)"},
        {{"yxy", "--set", "bright_Y"}, 2, "--set needs NAME=VALUE"},
        {{"yxy", "--format", "jpg"}, 2, "--format jpg does not agree with the extension"},
        {{"yxy", "--format", "bmp"}, 2, "--format \"bmp\""},
        {{"cmyk"}, 2, "unknown system"},
        {{"yxy", "--dpi", "0"}, 2, "--dpi"},
        {{"yxy", "--size", "10x10"}, 2, "--size"},
        {{"yxy", "--bogus"}, 2, "unknown option"},
    };
    for (const auto& c : cases) {
        // The cases share one output name ending in .png, and the --format jpg case relies on that
        // ending to disagree with it. The list is copied because c is const and << appends in
        // place.
        const RunResult r = render(QStringList(c.args) << "-o" << out);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        // The folder is shared by all cases, so it has to be empty after each one. A file left
        // behind by one case makes the later ones fail as well; the first failure in the output is
        // the one to look at.
        EXPECT_TRUE(files_in(dir.path()).isEmpty()) << c.args.join(' ').toStdString();
    }
}

// The two halves differ in when the trouble can be known. An unknown extension shows in the
// command line itself and gives 2; a folder that does not exist shows only when the file is to be
// written and gives 1.
TEST(RenderCli, WriteFailuresExitOneWithTheReason)
{
    QTemporaryDir dir;
    const RunResult bad_ext = render({"yxy", "-o", dir.filePath("x.bmp")});
    EXPECT_EQ(bad_ext.status, 2);
    EXPECT_TRUE(bad_ext.err.contains("unknown file type")) << bad_ext.err.toStdString();

    // Neither no nor no/such exists. The message must hold the whole path as it was given, so that
    // the user can see which part of it is wrong.
    const QString missing = dir.filePath("no/such/x.png");
    const RunResult r = render({"yxy", "--set", "xy_resolution=20", "-o", missing});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(missing)) << r.err.toStdString();
    EXPECT_TRUE(files_in(dir.path()).isEmpty());
}

// JPEG, TIFF and SVG come from the formats library beside the program. A
// program without it still writes PNG and PDF, and says for the others what
// is missing instead of failing at start.
TEST(RenderCli, WithoutItsFormatsLibraryTheOtherFormatsStillWork)
{
    QTemporaryDir dir;
    // The program looks for the library beside itself, so a copy in an otherwise empty folder is a
    // program without it. QFile::copy carries the permissions over, which keeps the copy
    // executable.
    const QString lone = dir.filePath("virelle-render");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VIRELLE_RENDER_BINARY), lone));
    for (const char* ext : {"png", "pdf", "jpg", "tif", "svg"}) {
        // The pictures go into the folder that also holds the copied program, so the checks ask
        // for each file by name instead of expecting an empty folder.
        const QString out = dir.filePath(QStringLiteral("x.") + ext);
        const RunResult r = run(command(lone, {"hsv2d", "--size", "200x200", "-o", out}));
        // A PDF is declared sRGB by the library: without it, none is written
        // untagged.
        const bool needs_library = std::string_view(ext) != "png";
        if (needs_library) {
            // The command was correct and only the file could not be made, so the status is 1,
            // that of a failed write, and not 2, that of a refused command.
            EXPECT_EQ(r.status, 1) << ext;
            EXPECT_TRUE(r.err.contains("libvirelle-formats.so could not be loaded")) << r.err.toStdString();
            EXPECT_FALSE(QFile::exists(out)) << ext;
        } else {
            EXPECT_EQ(r.status, 0) << ext << r.err.toStdString();
            EXPECT_GT(QFileInfo(out).size(), 0) << ext;
        }
    }
}

TEST(RenderCli, AReadOnlyFolderKeepsItsOldFileAndGetsNoTemporary)
{
    // QTemporaryDir gives its folder to the owner alone. When the test runs as root the renderer
    // is started as another user, who has to pass through base to reach ro, so the permissions of
    // both are set by hand below.
    QTemporaryDir base;
    const QString dir = base.filePath("ro");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString target = dir + "/old.png";
    // The old file has to be written before the folder loses its write permission. Afterwards the
    // owner could not create it either.
    ASSERT_TRUE(write_file(target, "old contents"));
    // Everybody may enter, nobody may write.
    QFile::setPermissions(base.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther |
                              QFile::ReadGroup | QFile::ExeGroup);
    // The owner loses write permission too, which is what counts when the test does not run as
    // root. Creating, renaming and removing files needs write permission on the folder, so the
    // refusal comes from the folder and not from the old file's own mode.
    QFile::setPermissions(dir,
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                              QFile::ExeGroup);

    // Replacing the file there, and adding a new one beside it.
    for (const QString& out : {target, dir + "/new.png"}) {
        // For old.png the renderer would have to replace a file, for new.png to create one. Both
        // fail for the same reason and must report the path that was asked for, not the name of a
        // temporary file.
        QStringList args{"yxy", "--set", "xy_resolution=20", "-o", out};
        Command c = command(kRender, args);
        if (geteuid() == 0) {
            // Root writes anywhere; run the renderer as an unprivileged user.
            const QString setpriv = QStandardPaths::findExecutable("setpriv");
            if (setpriv.isEmpty())
                GTEST_SKIP() << "no setpriv to drop root for this check";
            // setpriv changes the user and group ids and then becomes the renderer by exec, so the
            // status and the messages that come back are the renderer's own.
            c = command(setpriv, QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", kRender} + args);
        }
        const RunResult r = run(c);
        ASSERT_TRUE(r.ended);
        // setpriv starts its own messages with its name. If it is not allowed to change ids, as in
        // some containers, the renderer has not run at all, and the result says nothing about it.
        if (r.err.contains("setpriv:"))
            GTEST_SKIP() << "cannot drop root here: " << r.err.toStdString();
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(out + "\": Permission denied")) << r.err.toStdString();
    }

    EXPECT_EQ(read_file(target), QByteArray("old contents"));
    EXPECT_EQ(files_in(dir), QStringList{"old.png"});
    // Without write permission the folder's contents could not be deleted, and QTemporaryDir would
    // leave them behind for an ordinary user.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(RenderCli, EqualsFormsAndGluedShortOptions)
{
    // The same picture is asked for in two spellings and the files are compared byte for byte, so
    // an option that one spelling loses or misreads shows up as a difference, provided it changes
    // the picture.
    QTemporaryDir dir;
    const QString spaced = dir.filePath("spaced.png"), glued = dir.filePath("glued.png");
    ASSERT_EQ(render({"uv", "--set", "uv_resolution=20", "--set", "GL=off", "--dpi", "100", "-o", spaced}).status, 0);
    // Here each value is joined to its option: with an equals sign after a long option, and with
    // nothing at all between -o and the path.
    const RunResult r = render({"uv", "--set=uv_resolution=20", "--set=GL=off", "--dpi=100", "-o" + glued});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(read_file(spaced), read_file(glued));
    // --output=FILE and a --format that agrees with the extension.
    const QString long_form = dir.filePath("long.png");
    // The capitals in PNG are deliberate: --format agrees with the extension .png whatever the
    // case of its letters.
    EXPECT_EQ(
        render({"uv", "--set=uv_resolution=20", "--output=" + long_form, "--format", "PNG", "--dpi", "100"}).status, 0);
    EXPECT_TRUE(QFileInfo::exists(long_form));
}

TEST(RenderCli, StandardOutputGivesTheFilesBytes)
{
    QTemporaryDir dir;
    // A raster and a vector format (PDF files carry their creation time).
    for (const char* format : {"png", "svg", "tif"}) {
        const QString path = dir.filePath(QStringLiteral("f.") + format);
        const QStringList common{"lab", "--set", "ab_resolution=20", "--dpi", "100"};
        ASSERT_EQ(render(common + QStringList{"-o", path}).status, 0) << format;
        // The name - has no extension to tell the type by, so --format has to. The remaining
        // arguments are those of the file run, and the bytes on standard output should be the
        // bytes of that file.
        const RunResult piped = render(common + QStringList{"-o", "-", "--format", format});
        ASSERT_EQ(piped.status, 0) << format << ": " << piped.err.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Two empty results would compare equal, so the size is checked before the comparison can
        // mean anything.
        EXPECT_GT(bytes.size(), 100) << format;
        // The comparison sits inside EXPECT_TRUE so that a failure prints the format only and not
        // the binary contents of both sides.
        EXPECT_TRUE(piped.out_bytes == bytes) << format;
    }
    // One file for each of the three formats and nothing beside them: neither a temporary file nor
    // a second picture was left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);

    // Without --format there is nothing to go by: refused, nothing written.
    const RunResult bare = render({"lab", "-o", "-"});
    EXPECT_EQ(bare.status, 2);
    EXPECT_TRUE(bare.err.contains("-o - needs --format")) << bare.err.toStdString();
    EXPECT_TRUE(bare.out_bytes.isEmpty());
    // A value that is refused must be found before the first byte goes out, since bytes already
    // sent down a pipe cannot be taken back.
    const RunResult refused = render({"lab", "--set", "L=101", "-o", "-", "--format", "png"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.out_bytes.isEmpty());

    // An output that cannot take the bytes is a write failure.
    if (QFileInfo::exists("/dev/full")) {
        // On Linux each write to /dev/full fails as if the disk were full. The program must notice
        // that also when the failure comes late, as output is flushed, and end with 1 instead of
        // 0.
        Command c = command(kRender, {"lab", "--set", "ab_resolution=20", "-o", "-", "--format", "png"});
        c.stdout_file = QStringLiteral("/dev/full");
        const RunResult r = run(c);
        ASSERT_TRUE(r.ended);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains("cannot write to standard output"));
    }
}

// What the help should say is built from the same tables the program uses: the systems, their
// fields and a default DiagramSettings. A new setting therefore needs no change here, but a new
// layout of the help does.
TEST(RenderCli, HelpListsEverySettingWithRangeAndDefault)
{
    const RunResult help = render({"--help"});
    ASSERT_EQ(help.status, 0);
    const QStringList lines = help.out.split('\n');
    const DiagramSettings defaults;
    for (const DiagramSystem& sys : diagram_systems()) {
        // For a system with the text Yxy, code 1 and alias yxy the heading reads "  Yxy (1, yxy)",
        // indented by two spaces. The texts are passed with their lengths, so they need no
        // terminating zero.
        const QString heading = QStringLiteral("  %1 (%2, %3)")
                                    .arg(QString::fromUtf8(sys.radio_text.data(), sys.radio_text.size()))
                                    .arg(sys.code)
                                    .arg(QString::fromUtf8(sys.alias.data(), sys.alias.size()));
        const auto at =
            std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(heading); });
        // This is an ASSERT because the loop below steps on from at, which is undefined once at is
        // the end of the list.
        ASSERT_NE(at, lines.end()) << heading.toStdString();
        // The system's own lines, up to the next heading.
        QStringList own;
        // Settings are indented by four spaces or more and headings by two, so the first line with
        // less than four ends the block. simplified() reduces the padding between columns to
        // single spaces, which leaves the column widths free to change.
        for (auto it = std::next(at); it != lines.end() && it->startsWith("    "); ++it)
            own << it->simplified();
        QStringList expected;
        // f->last is a pointer to a member, applied here to the default settings to get the
        // default as text. The lists are compared whole, so a setting that is absent, one too many
        // or out of order fails as well.
        for (const ParameterField* f : fields_of(sys))
            expected << QString::fromStdString(std::string(f->name) + " " + accepted_range(*f) + " default " +
                                               defaults.*f->last);
        if (sys.wavelength_toggle)
            expected << "WL on or off (wavelength labels) default on";
        if (sys.grid_toggle)
            expected << "GL on or off (grid lines) default on";
        EXPECT_EQ(own, expected) << heading.toStdString();
    }
    EXPECT_TRUE(help.out.contains("start_angle and end_angle in units of \u03c0"));
}

TEST(RenderCli, HelpAndMissingArguments)
{
    const RunResult help = render({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith("usage: virelle-render SYSTEM -o FILE"));
    // No arguments at all, and a system without -o, are both refused: there is no default system
    // and no default file name.
    EXPECT_EQ(render({}).status, 2);
    EXPECT_EQ(render({"yxy"}).status, 2);
}

TEST(RenderCli, TextAsPathsOutlinesTheTextsOfVectorFiles)
{
    QTemporaryDir dir;
    // The count is -1 for a file that cannot be opened. That satisfies neither the check for more
    // than 10 nor the one for exactly 0, so an absent file cannot pass as one without texts.
    const auto text_elements = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().count("<text") : -1;
    };
    const QString text = dir.filePath("text.svg"), outlined = dir.filePath("outlined.svg");
    ASSERT_EQ(render({"yxy", "--set", "xy_resolution=20", "-o", text}).status, 0);
    ASSERT_EQ(render({"yxy", "--set", "xy_resolution=20", "--text-as-paths", "-o", outlined}).status, 0);
    EXPECT_GT(text_elements(text), 10); // title, axis names, tick and wavelength labels
    EXPECT_EQ(text_elements(outlined), 0);
    // Counting alone would also be content with a broken file, so the outlined one has to parse as
    // SVG too.
    EXPECT_TRUE(QSvgRenderer(outlined).isValid());
    EXPECT_TRUE(render({"--help"}).out.contains("--text-as-paths"));
}

TEST(RenderCli, VersionIsTheProjectsOnOneLine)
{
    const RunResult r = render({"--version"});
    EXPECT_EQ(r.status, 0);
    // The version is joined to the words around it by the compiler, so VIRELLE_VERSION must be a
    // string literal. All of standard output is compared, which rules out any extra line before or
    // after.
    EXPECT_EQ(r.out, QStringLiteral("virelle-render " VIRELLE_VERSION "\n"));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

// The platform plugin is never taken from the environment: whatever it names
// (one without its display, a misspelt one, nothing at all), the picture is
// drawn off screen.
TEST(RenderCli, DrawsOffScreenWhateverPlatformItInherits)
{
    QTemporaryDir dir;
    for (const char* platform : {"xcb", "wayland", "xbc", "", "minimal:nonsense=1", "offscreen"}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With both display variables gone there is no display to connect to. A renderer that did
        // follow xcb or wayland would fail at start instead of passing by chance on a desktop.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // An empty string still sets the variable, which is different from removing it, so that
        // case tests a platform name of no letters.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(platform));
        const QString out = dir.filePath(QStringLiteral("p.png"));
        // All rounds write the same file. It is removed first so that the picture of an earlier
        // platform cannot pass for this one's.
        QFile::remove(out);
        const RunResult r = render({"uv", "--set", "uv_resolution=20", "--dpi", "50", "-o", out}, env);
        EXPECT_EQ(r.status, 0) << "QT_QPA_PLATFORM=" << platform << ": " << r.err.toStdString();
        EXPECT_FALSE(QImage(out).isNull()) << "QT_QPA_PLATFORM=" << platform;
    }
}

// The renderer reads the system's font configuration, or the one the user
// names; where that finds no font at all it falls back to a small one of its
// own, so that a figure never loses its texts.
TEST(RenderCli, FiguresGetTheFontsOfTheSystemsConfiguration)
{
    const QString system_conf = QStringLiteral("/etc/fonts/fonts.conf");
    if (!QFileInfo::exists(system_conf))
        GTEST_SKIP() << "no system font configuration";
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.conf"));
    // This configuration is well formed but names no font folders, so fontconfig reads it without
    // complaint and finds nothing. That is the state in which the renderer has to fall back on its
    // own font.
    ASSERT_TRUE(write_file(empty, "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n"));
    // Renders the same small figure under one configuration. FONTCONFIG_PATH is removed so that
    // FONTCONFIG_FILE alone decides; an empty conf removes that as well and leaves fontconfig to
    // its default. The conversion at the end gives all pictures one pixel format, so that only
    // their contents are compared.
    const auto picture = [&](const QString& name, const QString& conf) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("FONTCONFIG_PATH"));
        if (conf.isEmpty())
            env.remove(QStringLiteral("FONTCONFIG_FILE"));
        else
            env.insert(QStringLiteral("FONTCONFIG_FILE"), conf);
        const QString out = dir.filePath(name);
        const RunResult r = render({"yxy", "--set", "xy_resolution=20", "--dpi", "100", "-o", out}, env);
        EXPECT_EQ(r.status, 0) << name.toStdString() << ": " << r.err.toStdString();
        return QImage(out).convertToFormat(QImage::Format_RGB32);
    };
    const QImage own = picture(QStringLiteral("own.png"), QString());
    // Two null images compare equal, so without this check three failed runs could look like three
    // matching pictures.
    ASSERT_FALSE(own.isNull());
    EXPECT_EQ(own, picture(QStringLiteral("system.png"), system_conf));
    EXPECT_EQ(own, picture(QStringLiteral("none.png"), empty)) << "the fallback lost the texts";
}

// A user's own fontconfig rules ($XDG_CONFIG_HOME/fontconfig/fonts.conf)
// reach the figures: here every text, asked for in Arial, is mapped to
// DejaVu Serif, and the PDF embeds that family and no other.
TEST(RenderCli, AUsersFontMappingReachesTheFigure)
{
    if (!QFileInfo::exists(QStringLiteral("/etc/fonts/fonts.conf")))
        GTEST_SKIP() << "no system font configuration";
    QTemporaryDir dir;
    // fontconfig looks for a user's rules in fontconfig/fonts.conf under XDG_CONFIG_HOME. The test
    // builds that folder for itself and leaves the real user's settings alone.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("config/fontconfig")));
    QFile conf(dir.filePath(QStringLiteral("config/fontconfig/fonts.conf")));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    // The rule works on the request, before a font is chosen: a pattern asking for Arial has its
    // family replaced. The strong binding lets the new family outweigh other preferences in the
    // match.
    conf.write(R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="pattern">
    <test name="family"><string>Arial</string></test>
    <edit name="family" mode="assign" binding="strong"><string>DejaVu Serif</string></edit>
  </match>
</fontconfig>
)");
    // Closing writes out what QFile still buffers. The renderer is another process and would
    // otherwise find an empty or partial file.
    conf.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Either variable could lead fontconfig to another main configuration, and it is the system's
    // main configuration that brings in the user's file. Both go, and the cache moves into the
    // test's folder so that the user's own cache is not touched.
    env.remove(QStringLiteral("FONTCONFIG_PATH"));
    env.remove(QStringLiteral("FONTCONFIG_FILE"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    const QString out = dir.filePath(QStringLiteral("mapped.pdf"));
    const RunResult r = render({"yxy", "--set", "xy_resolution=20", "-o", out}, env);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // pdffonts prints two heading lines, the column names and a row of dashes, and then one line
    // for each font. mid(2) drops the headings.
    const QStringList lines = run_tool("pdffonts", {out}).out.split('\n', Qt::SkipEmptyParts).mid(2);
    // With no fonts listed the loop below would check nothing and pass, for instance if pdffonts
    // could not read the file.
    ASSERT_FALSE(lines.isEmpty());
    // Comparing the start of the name also accepts relatives such as DejaVuSerif-Bold, but not
    // DejaVuSans or any other family that a text might have slipped back to.
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("DejaVuSerif"))) << line.toStdString();
}

// Of a setting given more than once only the last value counts: a bad early
// value is not read, whether it is out of range or does not read at all.
TEST(RenderCli, ASettingGivenTwiceTakesItsLastValue)
{
    QTemporaryDir dir;
    const QStringList base{"yxy", "--set", "xy_resolution=20", "--dpi", "50"};
    const QString reference = dir.filePath("reference.png");
    // The reference gives each setting once, with the values that the accepted cases end on:
    // bright_Y 50 and WL off. Those cases must then produce exactly its bytes.
    ASSERT_EQ(render(base + QStringList{"--set", "bright_Y=50", "--set", "WL=off", "-o", reference}).status, 0);
    const QByteArray expected = read_file(reference);
    ASSERT_FALSE(expected.isEmpty());

    struct Case {
        QStringList sets;
        int status;
        const char* says; // on a refusal
    };
    // In the third case bright_Y goes from 7 to 50 and WL from maybe over on to off. The last
    // values are those of the reference, so the bad maybe in the middle must go unnoticed. The
    // refused cases turn the order round and put the bad value last.
    const Case cases[] = {
        {{"bright_Y=150", "bright_Y=50", "WL=off"}, 0, ""},
        {{"bright_Y=abc", "bright_Y=50", "WL=off"}, 0, ""},
        {{"bright_Y=7", "WL=maybe", "bright_Y=50", "WL=on", "WL=off"}, 0, ""},
        {{"bright_Y=50", "bright_Y=150", "WL=off"}, 2, "bright_Y: \"150\" is out of range"},
        {{"bright_Y=50", "bright_Y=abc", "WL=off"}, 2, "bright_Y: \"abc\" is not a whole number"},
        {{"bright_Y=50", "WL=off", "WL=maybe"}, 2, "WL: \"maybe\" is not on or off"},
        // Names are checked in every --set, the overridden ones included.
        {{"us_min=-5", "bright_Y=50", "WL=off"}, 2, "us_min is not a setting of Yxy"},
        {{"colour=red", "bright_Y=50"}, 2, "no setting is called \"colour\""},
        {{"GL", "bright_Y=50"}, 2, "--set needs NAME=VALUE"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString out = dir.filePath(QStringLiteral("case%1.png").arg(n++));
        // The case's settings come after those of base. No case repeats xy_resolution, so the 20
        // from base stays in force and the pictures remain comparable with the reference.
        QStringList args = base;
        for (const QString& set : c.sets)
            args << "--set" << set;
        const RunResult r = render(args << "-o" << out);
        const std::string what = c.sets.join(' ').toStdString();
        EXPECT_EQ(r.status, c.status) << what << ": " << r.err.toStdString();
        if (c.status == 0) {
            EXPECT_TRUE(read_file(out) == expected) << what;
        } else {
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << what << ": " << r.err.toStdString();
            EXPECT_FALSE(QFileInfo::exists(out)) << what;
        }
    }
}

// A raster picture too large to paint is refused before any work, measured
// on the canvas at the dpi; vector files are not painted at the dpi.
TEST(RenderCli, RefusesRasterPicturesTooLargeToPaint)
{
    QTemporaryDir dir;
    struct Case {
        const char* size;
        const char* dpi;
        const char* file;
        int status;
        const char* says;
    };
    // --size counts hundredths of an inch, so a side is size x dpi / 100: 4000 at 1200 dpi is
    // 48000 pixels. At 420 dpi it is 16800, within the side limit, but 16800 x 16800 pixels of 4
    // bytes are 1.05 GiB, over the memory limit. 50 at 501 dpi is 250.5, shown as 251.
    const Case cases[] = {
        {"4000x4000", "1200", "big.png", 2, "48000 x 48000 pixels"},
        {"4000x4000", "420", "big.tif", 2, "16800 x 16800 pixels, needing 1.1 GiB"}, // memory, not the side
        // JPEG's encoder holds every coefficient: counted, as PNG's needs are not.
        {"4000x4000", "300", "big.jpg", 2, "12000 x 12000 pixels, needing 1.4 GiB of memory to make as JPEG"},
        {"4000x50", "501", "wide.jpg", 2, "20040 x 251 pixels"},
        {"50x4000", "600", "tall.png", 2, "300 x 24000 pixels"},
        {"4000x50", "500", "edge.png", 0, ""}, // exactly 20000 pixels wide
        {"4000x4000", "1200", "big.svg", 0, ""},
        {"4000x4000", "1200", "big.pdf", 0, ""},
    };
    for (const Case& c : cases) {
        const QString out = dir.filePath(QString::fromLatin1(c.file));
        const RunResult r = render({"uv", "--set", "uv_resolution=10", "--size", c.size, "--dpi", c.dpi, "-o", out});
        const std::string what = std::string(c.size) + " at " + c.dpi + " dpi to " + c.file;
        EXPECT_EQ(r.status, c.status) << what << ": " << r.err.toStdString();
        // The last two cases have the size and dpi of the first and still succeed, because an SVG
        // or PDF needs no canvas of that many pixels. An accepted case has no message to check,
        // hence the continue.
        if (c.status == 0) {
            EXPECT_TRUE(QFileInfo::exists(out)) << what;
            continue;
        }
        EXPECT_FALSE(QFileInfo::exists(out)) << what;
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.says))) << what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("the limit is 20000 pixels on a side and 1 GiB")) << r.err.toStdString();
    }
}

// What a message echoes of the command line is escaped: no control byte and
// no byte that is not UTF-8 reaches the terminal, and every message is one line.
TEST(RenderCli, MessagesEscapeWhatTheyEcho)
{
    QTemporaryDir dir;
    struct Case {
        const char* script;
        const char* shows; // in the message, as written
    };
    // Each script passes through two readers. C++ turns \\033 into \033, and the shell's printf
    // turns that into the escape byte. An octal escape takes at most three digits, so \001d is
    // byte 1 and a letter d. The bytes 342 200 256 are U+202E: valid UTF-8, but it reverses the
    // direction of the text after it.
    const Case cases[] = {
        {"\"$R\" yxy --set \"$(printf 'bright_Y=\\033[2J\\377')\" -o x.png", "bright_Y: \"\\x1b[2J\\xff\""},
        {"\"$R\" \"$(printf 'yx\\377y')\" -o x.png", "unknown system \"yx\\xffy\""},
        {"\"$R\" yxy -o \"$(printf 'a\\nb\\r.bmp')\"", "\"a\\nb\\r.bmp\": unknown file type"},
        {"\"$R\" yxy --set \"$(printf 'colo\\342\\200\\256ur=1')\" -o x.png", "\"colo\\u202eur\""},
        {"\"$R\" yxy --set \"$(printf 'WL=\\302\\205')\" -o x.png", "WL: \"\\u0085\" is not on or off"},
        {"\"$R\" yxy \"$(printf -- '--b\\001d')\" -o x.png", "unknown option \"--b\\x01d\""},
        {"\"$R\" yxy --format \"$(printf 'p\\033ng')\" -o x.png", "--format \"p\\x1bng\": use png"},
    };
    for (const Case& c : cases) {
        const RunResult r = render_from_shell(QString::fromLatin1(c.script), dir.path());
        EXPECT_EQ(r.status, 2) << c.script << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.shows))) << c.script << ": " << r.err.toStdString();
        const QByteArray raw = r.err.toUtf8();
        const QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
        // The line break in the name a\nb would make a third line if it were echoed as it is, so
        // the count also checks that line breaks are escaped.
        EXPECT_EQ(lines.size(), 2) << "the message and the hint to --help: " << r.err.toStdString();
        // Control bytes below 0x20 other than the newline that ends a message, and 0x7f, would act
        // on a terminal instead of being shown. The check runs over bytes, so those of longer
        // UTF-8 characters, 0x80 and up, pass.
        for (char ch : raw) {
            const auto u = static_cast<unsigned char>(ch);
            EXPECT_FALSE((u < 0x20 && ch != '\n') || u == 0x7f) << c.script << ": byte " << int(u);
        }
        // Decoding standard error as text turns a byte that is not valid UTF-8 into U+FFFD, so
        // finding that character means that a raw byte got through.
        EXPECT_FALSE(r.err.contains(QChar(0xFFFD))) << c.script << ": not UTF-8 on standard error";
        EXPECT_TRUE(files_in(dir.path()).isEmpty());
    }
}

TEST(RenderCli, AFullDiskKeepsTheOldFileInEveryFormat)
{
    // The disk fills up before the first byte or part-way through: status 1,
    // the system's words, the old file as it was, no temporary.
    QTemporaryDir dir;
    const QStringList common{"uv", "--set", "uv_resolution=100", "--dpi", "150"};
    for (const char* ext : {"png", "jpg", "tif", "svg", "pdf"}) {
        const QString target = dir.filePath(QStringLiteral("out.") + ext);
        // Without a limit the file is larger than the larger limit below.
        ASSERT_EQ(render(common + QStringList{"-o", target}).status, 0) << ext;
        // The larger limit is 40 x 1024 = 40960 bytes. Unless the finished file is longer than
        // that, the limited run would simply succeed, and the case of a disk filling up part-way
        // would not be tested.
        ASSERT_GT(QFileInfo(target).size(), 40 * 1024) << ext;
        for (const rlim_t limit : {rlim_t{0}, rlim_t{40 * 1024}}) {
            // The test process writes the old contents itself, outside the limit. They are short
            // and unlike any picture, so a target that was cut short, emptied or replaced differs
            // from them.
            ASSERT_TRUE(write_file(target, "OLD\n"));
            const RunResult r = render_limited(common + QStringList{"-o", target}, limit);
            const std::string what = std::string(ext) + " with " + std::to_string(limit) + " bytes";
            EXPECT_EQ(r.status, 1) << what << ": " << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(target + "\": File too large")) << what << ": " << r.err.toStdString();
            EXPECT_EQ(read_file(target), QByteArray("OLD\n")) << what;
            // The listing must be exactly the target, so a temporary file under any name that
            // files_in reports is noticed.
            EXPECT_EQ(files_in(dir.path()), QStringList{QStringLiteral("out.") + ext}) << what;
        }
        // The next file type expects to be alone in the folder, so this one's target has to go
        // first.
        QFile::remove(target);
    }
}

TEST(RenderCli, TargetsThatAreNotRegularFilesAreRefused)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("f.png");
    // Opening a FIFO for writing normally waits until somebody reads from it, and here nobody
    // does. The refusal has to come without such an open, or the run would hang.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0644), 0);
    // A link to a device node: our own as root (were it replaced, nothing
    // real would be lost), else the system's null device, which only root
    // could replace.
    QString device = QStringLiteral("/dev/null");
    // Even root may be denied mknod, as in many containers. The test then keeps /dev/null as the
    // link's target.
    if (geteuid() == 0 &&
        mknod(QFile::encodeName(dir.filePath("null")).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        device = dir.filePath("null");
    const QString link = dir.filePath("null.png");
    ASSERT_TRUE(QFile::link(device, link));
    for (const QString& target : {fifo, link}) {
        const RunResult r = render({"yxy", "--set", "xy_resolution=20", "--dpi", "100", "-o", target});
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("Not a regular file")) << r.err.toStdString();
    }
    // lstat looks at the name itself and does not follow links. A renderer that renamed its
    // finished file over the target would leave a regular file where the FIFO or the link had
    // been.
    struct stat st { };
    ASSERT_EQ(lstat(fifo.toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(lstat(link.toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // stat, unlike lstat, follows links. This checks the far end of the link: the device must
    // still be a character device and not a picture written in its place.
    ASSERT_EQ(stat(QFile::encodeName(device).constData(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(RenderCli, RunningOutOfMemoryIsAMessageAndStatusOne)
{
    // The largest cylinder at 1200 dpi needs more than a few hundred MB of
    // address space; without it the program says so instead of aborting.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space; a limit on it means nothing here";
#endif
    QTemporaryDir dir;
    const QString out = dir.filePath("c.png");
    const QStringList args{"hsv3d",
                           "--set",
                           "theta_resolution=180",
                           "--set",
                           "r_resolution=50",
                           "--set",
                           "z_resolution=50",
                           "--dpi",
                           "1200",
                           "-o",
                           out};
    // Three limits let the allocations fail at different points of the work, and each must lead to
    // the same message. mb << 20 turns megabytes into bytes: 100 becomes 104857600.
    for (const rlim_t mb : {rlim_t{100}, rlim_t{250}, rlim_t{350}}) {
        const RunResult r = render_limited(args, mb << 20, RLIMIT_AS);
        // An allocation failure that nobody caught would end the process by a signal instead of an
        // ordinary exit with 1.
        EXPECT_EQ(r.status, 1) << mb << " MB: " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("not enough memory")) << mb << " MB: " << r.err.toStdString();
        EXPECT_TRUE(files_in(dir.path()).isEmpty()) << mb << " MB";
    }
}

namespace {

// The renderer run with these exact bytes as its arguments (QProcess would
// pass text); its exit status.
int render_raw(const std::vector<std::string>& args)
{
    // argv will hold pointers into these strings, so the vector has to be complete before the
    // first pointer is taken. Adding to it later could move the strings and leave the pointers
    // dangling.
    std::vector<std::string> all{VIRELLE_RENDER_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    // posix_spawn finds the end of the arguments by a null pointer, so it must come last.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 2 is sent to /dev/null in the child, since the callers look only at the status
    // and the files.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // The first argument is used as a path, without a search through PATH. posix_spawn returns an
    // error number instead of setting errno, and pid means something only when it returns 0.
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // An exit status lies between 0 and 255, so -1 cannot be mistaken for one.
    if (started != 0)
        return -1;
    return wait_for_child(pid).status;
}

// File names in a folder, as bytes.
std::vector<std::string> names_in(const std::string& dir)
{
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        // readdir hands over names as they are stored. Going through QString could change bytes
        // that are not valid UTF-8, the very thing the test below has to see. Apart from . and ..
        // hidden names are kept, so leftover temporary files count too.
        while (const dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                out.emplace_back(e->d_name);
        closedir(d);
    }
    // readdir promises no order; sorting makes the result comparable with a fixed list.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(RenderCli, AFileNameThatIsNotUtf8IsWrittenUnderItsOwnBytes)
{
    QTemporaryDir dir;
    // The path is put together from bytes, since a detour through QString could alter the names.
    // Some of the literals below are split in two because a hex escape takes in every hex digit
    // that follows: \xbfb would be read as one number, not as the byte bf and the letter b.
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    // Latin-1 "café", a lone continuation byte, and valid UTF-8 beside them.
    // A byte-order mark (U+FEFF) inside or at the start of a name is part of it.
    const std::string names[] = {"caf\xe9.png", "x\x80y.svg", "caf\xc3\xa9.tif", "a\xef\xbb\xbf" "b.png",
                                 "\xef\xbb\xbf" "c.pdf"};
    for (const std::string& name : names)
        for (const std::string& form : {std::string("-o"), std::string("--output=")}) {
            // Both forms are tried because the path arrives differently: as a word of its own
            // after -o, and behind the equals sign of --output=, where the program has to cut it
            // off without harming its bytes.
            const std::string path = folder + "/" + name;
            const std::vector<std::string> args = form == "-o"
                ? std::vector<std::string>{"uv", "--set", "uv_resolution=20", "--dpi", "50", "-o", path}
                : std::vector<std::string>{"uv", "--set", "uv_resolution=20", "--dpi", "50", form + path};
            EXPECT_EQ(render_raw(args), 0) << name;
            // There must be one file with exactly these bytes. A name that was decoded and encoded
            // again would show up here under different ones.
            EXPECT_EQ(names_in(folder), std::vector<std::string>{name}) << name << " " << form;
            std::remove(path.c_str());
        }
}

TEST(RenderCli, OverlaysGoOnTheChromaticityDiagramsOnly)
{
    QTemporaryDir dir;
    const QString points = dir.filePath("points.csv");
    // The first point has a label and a marker. The second leaves its label empty between two
    // commas, so an empty field in the middle of a row must be accepted and must not shift the
    // marker into the label's place.
    ASSERT_TRUE(write_file(points, "x,y,label,marker\n0.45,0.41,lamp,s\n0.3,0.3,,x\n"));
    const QStringList overlays[] = {
        {"--gamut", "srgb,Rec2020"}, {"--white-point", "D65"}, {"--planckian"}, {"--macadam"}, {"--points", points},
    };
    for (const char* system : {"yxy", "uv"}) {
        const QString plain = dir.filePath(QString("%1-plain.png").arg(system));
        // The wavelength labels are off in the plain picture as in those with overlays, so the
        // overlay is the only difference between the two command lines.
        ASSERT_EQ(render({system, "--set", "WL=off", "--dpi", "50", "-o", plain}).status, 0);
        for (const QStringList& overlay : overlays) {
            const QString out = dir.filePath("overlay.png");
            const RunResult r = render(QStringList{system, "--set", "WL=off", "--dpi", "50", "-o", out} + overlay);
            EXPECT_EQ(r.status, 0) << system << " " << overlay.join(' ').toStdString() << r.err.toStdString();
            // Success alone would not show that anything was drawn. A picture that differs from
            // the plain one does, for each overlay by itself.
            EXPECT_NE(QImage(out), QImage(plain)) << system << " " << overlay.join(' ').toStdString();
            QFile::remove(out);
        }
    }
    for (const char* system : {"luv", "lab", "hsv2d", "hsv3d"}) {
        for (const QStringList& overlay : overlays) {
            const QString out = dir.filePath("refused.png");
            const RunResult r = render(QStringList{system, "-o", out} + overlay);
            EXPECT_EQ(r.status, 2) << system << " " << overlay.join(' ').toStdString();
            // The message must start from the option that was refused, here the first word of the
            // overlay, so that the user knows which one to leave out.
            EXPECT_TRUE(r.err.contains(overlay.front() + ": ")) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains("is not a chromaticity diagram")) << r.err.toStdString();
            EXPECT_FALSE(QFile::exists(out));
        }
    }
}

TEST(RenderCli, UnknownOverlayNamesAndBadPointsFilesAreRefusedWithoutWriting)
{
    QTemporaryDir dir;
    const auto write = [&](const char* name, const QByteArray& text) {
        EXPECT_TRUE(write_file(dir.filePath(name), text));
        return dir.filePath(name);
    };
    const QString bad_number = write("bad-number.csv", "x,y,label\n0.3,0.3,a\n0.31,abc,b\n");
    const QString bad_marker = write("bad-marker.csv", "x;y;marker\n0,3;0,3;o\n0,4;0,4;*\n");
    const QString no_columns = write("no-columns.csv", "a,b\n1,2\n");
    // The points files themselves lie in dir, so the outputs get a folder of their own, which can
    // then be required to stay empty.
    const QString out_dir = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(out_dir));
    const QString out = out_dir + "/x.png";
    struct Case {
        QStringList args;
        const char* says;
    };
    // The comma at the end of "srgb," leaves an empty name after it, which is refused instead of
    // being dropped. A message about an unknown name lists the known ones, so adding a gamut or an
    // illuminant changes the text expected here.
    const Case cases[] = {
        {{"yxy", "--gamut", "srgb,xyz"},
         "--gamut: unknown name \"xyz\" (known: srgb, display-p3, dci-p3, rec2020, adobe-rgb, prophoto)"},
        {{"uv", "--gamut", "srgb,"}, "--gamut needs names separated by commas"},
        {{"yxy", "--white-point", "D93"}, "--white-point: unknown name \"D93\" (known: A, D50, D55, D65, D75, E)"},
        {{"yxy", "--points", bad_number}, "line 3, column \"y\": "},
        {{"uv", "--points", bad_marker}, "line 3, column \"marker\": unknown marker"},
        {{"yxy", "--points", no_columns}, "line 1"},
        {{"yxy", "--points", dir.filePath("missing.csv")}, "--points: cannot read"},
        // The system is looked at before the file is read.
        {{"lab", "--points", dir.filePath("missing.csv")}, "--points: L*a*b* is not a chromaticity diagram"},
    };
    for (const auto& c : cases) {
        const RunResult r = render(QStringList(c.args) << "-o" << out);
        EXPECT_EQ(r.status, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_TRUE(files_in(out_dir).isEmpty()) << c.args.join(' ').toStdString();
    }
    // The bad file on standard output: nothing comes out either.
    const RunResult r = render({"yxy", "--points", bad_number, "-o", "-", "--format", "png"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out_bytes.isEmpty());
}

TEST(RenderCli, HelpListsTheOverlaysAndTheNamesTheyTake)
{
    const RunResult help = render({"--help"});
    ASSERT_EQ(help.status, 0);
    for (const char* option :
         {"--gamut NAME[,NAME...]", "--white-point NAME[,NAME...]", "--planckian", "--macadam", "--points FILE"})
        EXPECT_TRUE(help.out.contains(QString::fromLatin1("  ") + option)) << option;
    // The help may break a list of names over several lines. Turning every run of white space into
    // one space lets a name with spaces in it be found across such a break.
    const QString flat = help.out.simplified();
    for (const RgbGamut& g : rgb_gamuts())
        EXPECT_TRUE(flat.contains(QString::fromUtf8(g.name.data(), g.name.size()))) << g.name;
    // Some illuminants are single letters such as A or E, which occur in ordinary words. Asking
    // for the comma or semicolon that follows a name in the list makes a chance match less likely.
    for (const StandardIlluminant& i : standard_illuminants())
        EXPECT_TRUE(flat.contains(QString::fromUtf8(i.name.data(), i.name.size()) + ",") ||
                    flat.contains(QString::fromUtf8(i.name.data(), i.name.size()) + ";"))
            << i.name;
}

// --observer on the chromaticity diagrams only.
TEST(RenderCli, ObserverGoesOnTheChromaticityDiagramsOnly)
{
    QTemporaryDir dir;
    const auto out = [&](const QString& name) { return dir.filePath(name); };
    for (const char* system : {"yxy", "uv"}) {
        const QString plain = out(QString("%1.png").arg(system));
        ASSERT_EQ(render({system, "--dpi", "50", "-o", plain}).status, 0);
        const QString two = out(QString("%1-1931.png").arg(system));
        const QString ten = out(QString("%1-1964.png").arg(system));
        EXPECT_EQ(render({system, "--dpi", "50", "--observer", "1931", "-o", two}).status, 0);
        const RunResult r = render({system, "--dpi", "50", "--observer=1964", "-o", ten});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        // Naming 1931 must give the default picture. The picture for 1964 has to differ, which
        // shows that the option reaches the figure and is not merely accepted.
        EXPECT_EQ(QImage(two), QImage(plain)) << system;
        EXPECT_NE(QImage(ten), QImage(plain)) << system;
    }
    for (const char* system : {"luv", "lab", "hsv2d", "hsv3d"}) {
        const RunResult r = render({system, "--observer", "1964", "-o", out("refused.png")});
        EXPECT_EQ(r.status, 2) << system;
        EXPECT_TRUE(r.err.contains("--observer: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("is not a chromaticity diagram")) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out("refused.png")));
    }
    // 10 and 2 are the viewing angles in degrees by which the two observers are also known. Only
    // the years are accepted, so these are refused.
    for (const QStringList& bad : {QStringList{"yxy", "--observer", "10"}, QStringList{"uv", "--observer", "2"}}) {
        const RunResult r = render(bad + QStringList{"-o", out("bad.png")});
        EXPECT_EQ(r.status, 2) << bad.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(bad[1] + " ")) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out("bad.png")));
    }

    const RunResult help = render({"--help"});
    EXPECT_TRUE(help.out.contains("  --observer 1931|1964"));
}

// --theme on every system: dark paints the near-black background; light is
// the default picture.
TEST(RenderCli, ThemeGoesOnEverySystem)
{
    QTemporaryDir dir;
    const auto out = [&](const QString& name) { return dir.filePath(name); };
    for (const DiagramSystem& sys : diagram_systems()) {
        // The alias serves twice, as the system's name on the command line and as the start of the
        // file names, which keeps the pictures of different systems apart.
        const QString alias = QString::fromUtf8(sys.alias.data(), static_cast<qsizetype>(sys.alias.size()));
        const QString plain = out(alias + "-plain.png"), light = out(alias + "-light.png");
        const QString dark = out(alias + "-dark.png");
        ASSERT_EQ(render({alias, "--dpi", "50", "-o", plain}).status, 0);
        ASSERT_EQ(render({alias, "--dpi", "50", "--theme", "light", "-o", light}).status, 0);
        // Dark has a capital on purpose: the names of the themes are accepted whatever their case.
        const RunResult r = render({alias, "--dpi", "50", "--theme", "Dark", "-o", dark});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(QImage(light), QImage(plain)) << sys.radio_text;
        const QImage d(dark);
        ASSERT_FALSE(d.isNull());
        // The corner pixel shows plain background. The mask removes the alpha byte and leaves red,
        // green and blue, and 0x141414 is (20, 20, 20).
        EXPECT_EQ(d.pixel(0, 0) & 0xffffffu, 0x141414u) << sys.radio_text;
        EXPECT_EQ(QImage(plain).pixel(0, 0) & 0xffffffu, 0xffffffu) << sys.radio_text;
    }
    // An empty theme is refused like an unknown one and does not fall back to light.
    for (const QStringList& bad : {QStringList{"yxy", "--theme", "grey"}, QStringList{"lab", "--theme", ""}}) {
        const RunResult r = render(bad + QStringList{"-o", out("bad.png")});
        EXPECT_EQ(r.status, 2) << bad.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("--theme ")) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out("bad.png")));
    }
    const RunResult help = render({"--help"});
    EXPECT_TRUE(help.out.contains("  --theme light|dark"));
}

namespace {

// The renderer run in the folder cwd with --jobs and the extra arguments: the
// jobs written to the file jobs_path first, or with jobs_path "-" given on
// standard input.
RunResult render_jobs(const QString& cwd, const QString& jobs_path, const QByteArray& jobs,
                      const QStringList& extra = {})
{
    // "-" means that the jobs go to standard input and no file is written. Any other path should
    // be absolute: the test process writes the file, but the renderer opens it from cwd, and a
    // relative name could mean two places.
    const bool on_stdin = jobs_path == QLatin1String("-");
    if (!on_stdin && !write_file(jobs_path, jobs))
        return {};
    Command c = command(kRender, QStringList{"--jobs", jobs_path} + extra);
    // Relative output names in the jobs are taken from this folder, so one text of jobs can be run
    // several times into separate folders.
    c.cwd = cwd;
    if (on_stdin)
        c.input = jobs;
    return run(c);
}

} // namespace

// Each job line writes the very file its words write as a command line, read
// from a file or from standard input; blank lines and comments are skipped,
// and quotes and backslashes make file names with spaces.
TEST(RenderCli, JobsWriteWhatSingleRunsWrite)
{
    QTemporaryDir dir;
    struct Job {
        const char* line;
        QStringList args; // of the single run, without -o
        const char* file;
    };
    const Job jobs[] = {
        {"lab --set L=10 --set ab_resolution=20 --dpi 50 -o lab10.png",
         {"lab", "--set", "L=10", "--set", "ab_resolution=20", "--dpi", "50"},
         "lab10.png"},
        {"  uv --set=uv_resolution=20 --gamut srgb --dpi=50 -o \"u v.png\"\t",
         {"uv", "--set", "uv_resolution=20", "--gamut", "srgb", "--dpi", "50"},
         "u v.png"},
        {"yxy --set xy_resolution=20 -o 'two  spaces.svg'", {"yxy", "--set", "xy_resolution=20"}, "two  spaces.svg"},
        {"hsv2d --set HS_resolution=20 --dpi 50 -o back\\ slash\\\\.tif",
         {"hsv2d", "--set", "HS_resolution=20", "--dpi", "50"},
         "back slash\\.tif"},
        {"'L*a*b*' --set L=90 --set ab_resolution=20 --dpi 50 --theme dark -o \"say \\\"hi\\\".jpg\"\r",
         {"L*a*b*", "--set", "L=90", "--set", "ab_resolution=20", "--dpi", "50", "--theme", "dark"},
         "say \"hi\".jpg"},
        // Words are data: no home folder, variable or pattern is expanded.
        {"uv --set uv_resolution=20 --dpi 50 -o ~$HOME*?.png",
         {"uv", "--set", "uv_resolution=20", "--dpi", "50"},
         "~$HOME*?.png"},
    };
    const QString reference = dir.filePath("reference");
    ASSERT_TRUE(QDir().mkpath(reference));
    QByteArray text = "# the figures\n\n   \n";
    for (const Job& job : jobs) {
        // The single run receives its words ready split, with no quoting to undo, so its file
        // shows what the job line should have meant.
        const RunResult single = render(job.args + QStringList{"-o", reference + "/" + job.file});
        ASSERT_EQ(single.status, 0) << job.line << ": " << single.err.toStdString();
        // Every job is followed by a comment line indented by a tab, so a comment must be
        // recognised after white space too, and between jobs, not only at the top.
        text += QByteArray(job.line) + "\n\t# " + job.file + "\n";
    }
    for (const QString& source : {dir.filePath("jobs.txt"), QStringLiteral("-")}) {
        // The output folder lies beside jobs.txt and not around it. The number of files in it can
        // therefore be compared directly with the number of jobs.
        const QString out = dir.filePath(source == "-" ? "from-stdin" : "from-file");
        ASSERT_TRUE(QDir().mkpath(out));
        const RunResult r = render_jobs(out, source, text);
        EXPECT_EQ(r.status, 0) << source.toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        EXPECT_TRUE(r.out_bytes.isEmpty());
        EXPECT_EQ(files_in(out).size(), std::size(jobs)) << files_in(out).join(", ").toStdString();
        for (const Job& job : jobs) {
            const QByteArray written = read_file(out + "/" + job.file);
            // Two files that could not be read might both come back empty and compare equal; this
            // rules that out.
            EXPECT_FALSE(written.isEmpty()) << source.toStdString() << ": " << job.file;
            EXPECT_TRUE(written == read_file(reference + "/" + job.file)) << source.toStdString() << ": " << job.file;
        }
    }
}

// A bad job is reported with its line and the others are written; the status
// is 2 when any job was refused, else 1 when any file could not be written.
TEST(RenderCli, JobsGoOnPastBadOnesAndExitWithTheWorst)
{
    QTemporaryDir dir;
    const QByteArray good_a = "uv --set uv_resolution=10 --dpi 20 -o a.png\n";
    const QByteArray good_c = "uv --set uv_resolution=10 --dpi 20 -o c.png\n";
    struct Case {
        QByteArray middle; // between the two good jobs, on line 2 and on
        int status;
        const char* says; // "" for a run without messages
    };
    const Case cases[] = {
        {"lab --set L=101 -o b.png\n", 2, "jobs.txt:2: L: \"101\" is out of range (accepted: 0 to 100)"},
        {"uv --set uv_resolution=10 -o no/such/b.png\n", 1, "jobs.txt:2: "},
        {"uv --set uv_resolution=10 -o no/such/b.png\ncmyk -o b.png\n", 2, "jobs.txt:3: unknown system \"cmyk\""},
        {"cmyk -o b.png\nuv --set uv_resolution=10 -o no/such/b.png\n", 2, "jobs.txt:2: unknown system \"cmyk\""},
        {"# no b\n\n", 0, ""},
        {"\n\n  lab -o 'b.png\n", 2, "jobs.txt:4: a single quote is not closed"},
        {"lab -o \"b.png\n", 2, "jobs.txt:2: a double quote is not closed"},
        {"lab -o b.png \\\n", 2, "jobs.txt:2: a backslash ends the line"},
        {"lab -o - --format png\n", 2, "jobs.txt:2: -o -: a job writes to a file"},
        {"lab -o b.png --jobs other.txt\n", 2, "jobs.txt:2: --jobs cannot be given in a job"},
        {"yxy lab -o b.png\n", 2, "jobs.txt:2: more than one system given: \"yxy\", \"lab\""},
        {"lab -o b.png -o d.png\n", 2, "jobs.txt:2: -o/--output is given more than once (\"b.png\", \"d.png\")"},
        {"lab --help\n", 2, "jobs.txt:2: --help cannot be given in a job"},
        {"lab --parallel 2 -o b.png\n", 2, "jobs.txt:2: --parallel cannot be given in a job"},
        {"lab --bogus -o b.png\n", 2, "jobs.txt:2: unknown option \"--bogus\""},
        {"'\x1b[2J' -o b.png\n", 2, "jobs.txt:2: unknown system \"\\x1b[2J\""},
        {"lab -o " + QByteArray(70000, 'b') + ".png\n", 2, "jobs.txt:2: the line is longer than 64 KiB"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString out = dir.filePath(QStringLiteral("case%1").arg(n++));
        ASSERT_TRUE(QDir().mkpath(out));
        const RunResult r = render_jobs(out, out + "/../jobs.txt", good_a + c.middle + good_c);
        // One case has a line of more than 70000 characters; cutting the text keeps a failure
        // report readable.
        const std::string what = c.middle.left(60).toStdString();
        EXPECT_EQ(r.status, c.status) << what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << what << ": " << r.err.toStdString();
        if (c.status == 0) {
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        }
        // One line for each bad job, every byte printable.
        EXPECT_EQ(r.err.count('\n'), r.err.count("virelle-render: ")) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QChar(0x1b))) << what;
        // a.png comes from the job before the bad ones and c.png from the one after them. Having
        // both and no b.png shows that the run went on and that the bad jobs wrote nothing.
        EXPECT_EQ(files_in(out), (QStringList{"a.png", "c.png"})) << what;
    }
}

// An empty jobs file is no work; a jobs file that cannot be read, or --jobs
// with anything else, is refused before any job runs.
TEST(RenderCli, JobsFilesThatRunNothing)
{
    QTemporaryDir dir;
    // An editor's byte-order mark before a comment leaves it a comment.
    for (const QByteArray& text : {QByteArray(), QByteArray("\n# nothing here\n   # nor here\n\n"),
                                   QByteArray("\xEF\xBB\xBF# a comment\n")}) {
        const RunResult r = render_jobs(dir.path(), dir.filePath("jobs.txt"), text);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        EXPECT_EQ(files_in(dir.path()), QStringList{"jobs.txt"});
    }
    struct Case {
        QStringList args;
        const char* says;
    };
    // The loop above leaves a jobs.txt that holds only a comment. The cases that combine it with
    // other arguments therefore have a readable file and are refused for the combination alone.
    const Case cases[] = {
        {{"--jobs", dir.filePath("missing.txt")}, "cannot read the jobs file \""},
        {{"--jobs", dir.path()}, "Is a directory"},
        {{"--jobs", ""}, "--jobs needs a file, or - for standard input"},
        {{"--jobs", dir.filePath("jobs.txt"), "lab"}, "--jobs goes alone"},
        {{"--jobs", dir.filePath("jobs.txt"), "-o", "x.png"}, "--jobs goes alone"},
        {{"lab", "--dpi", "50", "--jobs=" + dir.filePath("jobs.txt")}, "--jobs goes alone"},
        // Not text: the first NUL byte ends the reading, however long the
        // file would go on.
        {{"--jobs", "/dev/zero"}, "/dev/zero:1: a NUL byte: not a text file"},
    };
    for (const Case& c : cases) {
        const RunResult r = render(c.args);
        EXPECT_EQ(r.status, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says)))
            << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_EQ(files_in(dir.path()), QStringList{"jobs.txt"});
    }
}

// --out-of-gamut on the planes and the chromaticity diagrams, where clip is
// the default picture; --gamut-boundary on the planes. Other systems refuse
// them and write nothing.
TEST(RenderCli, GamutOptionsGoOnTheirSystemsOnly)
{
    QTemporaryDir dir;
    const auto out = [&](const QString& name) { return dir.filePath(name); };
    struct Case {
        const char* system;
        bool out_of_gamut, boundary;
    };
    // The two flags say which options a system takes. The planes lab and luv take both, the
    // chromaticity diagrams yxy and uv only --out-of-gamut, and the two hsv systems neither.
    const Case cases[] = {
        {"lab", true, true}, {"luv", true, true},     {"yxy", true, false},
        {"uv", true, false}, {"hsv2d", false, false}, {"hsv3d", false, false},
    };
    for (const Case& c : cases) {
        const QString plain = out(QString("%1.png").arg(c.system));
        ASSERT_EQ(render({c.system, "--dpi", "50", "-o", plain}).status, 0) << c.system;
        const QStringList variants[] = {
            {"--out-of-gamut", "clip"}, {"--out-of-gamut=Grey"}, {"--out-of-gamut", "white"}, {"--gamut-boundary"}};
        for (const QStringList& variant : variants) {
            const bool boundary = variant.front() == "--gamut-boundary";
            // --gamut-boundary stands alone in its list, and the other variants begin with
            // --out-of-gamut, either with the value behind an equals sign or as a second word. The
            // first word thus decides which column of the table applies.
            const bool taken = boundary ? c.boundary : c.out_of_gamut;
            const QString file = out("variant.png");
            const RunResult r = render(QStringList{c.system, "--dpi", "50", "-o", file} + variant);
            const std::string what = std::string(c.system) + " " + variant.join(' ').toStdString();
            if (!taken) {
                EXPECT_EQ(r.status, 2) << what;
                EXPECT_TRUE(r.err.contains(boundary ? "--gamut-boundary: " : "--out-of-gamut: "))
                    << r.err.toStdString();
                EXPECT_TRUE(
                    r.err.contains(boundary ? "is not a plane of constant lightness" : "has no colours outside sRGB"))
                    << r.err.toStdString();
                EXPECT_FALSE(QFile::exists(file)) << what;
                continue;
            }
            EXPECT_EQ(r.status, 0) << what << r.err.toStdString();
            // clip is the default, so naming it must change nothing. Grey, white and the boundary
            // must change the picture, or the option was taken without effect.
            if (variant.back() == "clip")
                EXPECT_EQ(QImage(file), QImage(plain)) << what;
            else
                EXPECT_NE(QImage(file), QImage(plain)) << what;
            // All variants use one file name, and a refused variant checks that the file is
            // absent, so each accepted one has to clear it away.
            QFile::remove(file);
        }
    }
    const RunResult bad = render({"lab", "--out-of-gamut", "grau", "-o", out("bad.png")});
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.err.contains("--out-of-gamut \"grau\": use clip, grey or white")) << bad.err.toStdString();
    EXPECT_FALSE(QFile::exists(out("bad.png")));

    const RunResult help = render({"--help"});
    EXPECT_TRUE(help.out.contains("  --out-of-gamut clip|grey|white"));
    EXPECT_TRUE(help.out.contains("  --gamut-boundary"));
}

// Names with a byte-order mark (U+FEFF) inside them reach their own files, as
// points files, jobs files and the outputs of jobs, never the file that the
// name without it would give.
TEST(RenderCli, ByteOrderMarksInNamesAreKept)
{
    QTemporaryDir dir;
    // In UTF-8 this character is the three bytes EF BB BF. Software often drops it silently at the
    // start of a text; in a file name it is a character like any other.
    const QString bom = QString(QChar(0xFEFF));
    ASSERT_TRUE(write_file(dir.filePath("p" + bom + "q.csv"), "x,y\n0.3,0.3\n"));
    ASSERT_TRUE(write_file(dir.filePath("j" + bom + "k.txt"),
                           QStringLiteral("uv --set uv_resolution=10 --dpi 20 -o 'o%1ut.png'\n").arg(bom).toUtf8()));
    const RunResult with_points = render({"yxy", "--set", "xy_resolution=20", "--dpi", "20", "--points",
                                          dir.filePath("p" + bom + "q.csv"), "-o", dir.filePath("a.png")});
    EXPECT_EQ(with_points.status, 0) << with_points.err.toStdString();
    // The jobs file is named relatively here, so the name with the mark goes through the command
    // line and is looked up from the working folder.
    Command c = command(kRender, {"--jobs", "j" + bom + "k.txt"});
    c.cwd = dir.path();
    const RunResult jobs = run(c);
    EXPECT_EQ(jobs.status, 0) << jobs.err.toStdString();
    // The list is exact. Had the mark been lost on the way, the picture would be called out.png
    // and appear here in place of the right name.
    EXPECT_EQ(files_in(dir.path()), (QStringList{"a.png", "j" + bom + "k.txt", "o" + bom + "ut.png", "p" + bom + "q.csv"}));
}

// Options that take one value are refused when given twice, rather than one
// of the values silently winning; nothing is written.
TEST(RenderCli, OptionsThatTakeOneValueAreRefusedWhenRepeated)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.png"), b = dir.filePath("b.png");
    // --format png is given twice with the same value and still refused: the rule is about the
    // repetition, not about values that disagree. In the --jobs case neither file exists, so the
    // repetition must be reported before any file is opened.
    const struct {
        QStringList args;
        std::string says;
    } cases[] = {
        {{"yxy", "-o", a, "-o", b}, "-o/--output is given more than once (\"" + a.toStdString() + "\", \"" +
                                        b.toStdString() + "\"); it takes one value"},
        {{"yxy", "-o", a, "--output=" + b}, "-o/--output is given more than once"},
        {{"yxy", "-o", a, "--format", "png", "--format", "png"}, "--format is given more than once"},
        {{"yxy", "-o", a, "--dpi", "50", "--dpi", "60"}, "--dpi is given more than once"},
        {{"yxy", "-o", a, "--theme", "dark", "--theme", "light"}, "--theme is given more than once"},
        {{"--jobs", a, "--jobs", b}, "--jobs is given more than once"},
    };
    for (const auto& c : cases) {
        const RunResult r = render(c.args);
        EXPECT_EQ(r.status, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.toStdString().find(c.says) != std::string::npos) << r.err.toStdString();
        EXPECT_TRUE(files_in(dir.path()).isEmpty()) << c.args.join(' ').toStdString();
    }
    // Options whose repeats add up still take them.
    const RunResult repeats = render({"yxy", "--set", "xy_resolution=20", "--set", "xy_resolution=30", "--dpi", "20",
                                      "--gamut", "srgb", "--gamut", "rec2020", "-o", a});
    EXPECT_EQ(repeats.status, 0) << repeats.err.toStdString();
}

// A read-only file is not replaced unless --force says so; its bytes stay.
TEST(RenderCli, AReadOnlyFileIsReplacedOnlyWithForce)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("locked.png");
    ASSERT_TRUE(write_file(target, "old contents"));
    // Replacing a file by renaming another over it asks for permission on the folder, not on the
    // file. This mode alone would therefore not stop the renderer; it has to look at the mode
    // itself.
    ASSERT_EQ(chmod(QFile::encodeName(target).constData(), 0444), 0);
    const QStringList args{"yxy", "--set", "xy_resolution=20", "--dpi", "20", "-o", target};
    const RunResult refused = render(args);
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains(target + "\": Read-only file (--force replaces it)")) << refused.err.toStdString();
    EXPECT_EQ(read_file(target), QByteArray("old contents"));
    EXPECT_EQ(files_in(dir.path()), QStringList{"locked.png"});

    const RunResult forced = render(args + QStringList{"--force"});
    EXPECT_EQ(forced.status, 0) << forced.err.toStdString();
    // A PNG begins with the byte 0x89 and the letters PNG, so this tells the new picture from the
    // old text.
    EXPECT_TRUE(read_file(target).startsWith("\x89PNG"));
    // The new file must have no write permission for anybody, like the one it replaced. --force
    // lifts the protection for one write and does not remove it.
    EXPECT_EQ(QFileInfo(target).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther), 0);
}

// Under a file-size limit a write fails with its cause instead of the signal
// killing the program: no temporary file is left and the other jobs run.
TEST(RenderCli, AFileSizeLimitIsAFailedWriteNotADeath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(write_file(dir.filePath("jobs.txt"),
                           "yxy --dpi 200 -o big.png\nyxy --set xy_resolution=10 --dpi 10 -o small.png\n"));
    // The first run makes only the large picture, the second makes it as the first of two jobs.
    // Both end with 1, and in the second the small job must still be done.
    for (const QStringList& args : {QStringList{"yxy", "--dpi", "200", "-o", "big.png"}, QStringList{"--jobs", "jobs.txt"}}) {
        Command c = command(kRender, args);
        c.cwd = dir.path();
        c.in_child = [] {
            // By default this signal kills the process. Unlike render_limited, which ignores it
            // beforehand, this leaves the renderer to deal with it, so the test would see a death
            // by signal if it did not.
            std::signal(SIGXFSZ, SIG_DFL); // as a shell leaves it
            rlimit r{};
            getrlimit(RLIMIT_FSIZE, &r);
            // 50 x 1024 = 51200 bytes: the test relies on the 200 dpi picture being larger than
            // this and on the 10 dpi one being smaller.
            r.rlim_cur = 50 * 1024;
            setrlimit(RLIMIT_FSIZE, &r);
        };
        const RunResult r = run(c);
        EXPECT_EQ(r.status, 1) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("\"big.png\": File too large")) << r.err.toStdString();
        const QStringList left = files_in(dir.path());
        EXPECT_FALSE(left.contains("big.png"));
        // The renderer's temporary files have names that begin with a dot, so none of the names
        // left may do so.
        EXPECT_TRUE(std::none_of(left.begin(), left.end(), [](const QString& f) { return f.startsWith('.'); }))
            << left.join(", ").toStdString();
    }
    EXPECT_TRUE(files_in(dir.path()).contains("small.png"));
}

// SIGINT and SIGTERM while the temporary file is being written remove it;
// the process still ends by the signal.
TEST(RenderCli, AnInterruptedWriteLeavesNoTemporaryFile)
{
    for (const int sig : {SIGTERM, SIGINT}) {
        bool caught = false;
        // The write is short: try until the signal lands while the temporary
        // file is there.
        for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
            // Each attempt gets a new folder, so neither a finished picture nor a leftover of an
            // earlier attempt can be taken for this one's temporary file.
            QTemporaryDir dir;
            QProcess p;
            ASSERT_TRUE(
                start(p,
                      command(kRender,
                              {"hsv3d", "--dpi", "600", "--size", "1200x1200", "-o", dir.filePath("cylinder.tif")})));
            // The temporary file lies in the folder of the target and is named by a dot, the
            // target's name, a dot and something more. The search depends on that form, so a
            // change of it in the renderer has to be followed here.
            const QString temp_prefix = QStringLiteral(".cylinder.tif.");
            while (p.state() == QProcess::Running) {
                const QStringList files = files_in(dir.path());
                if (std::any_of(files.begin(), files.end(), [&](const QString& f) { return f.startsWith(temp_prefix); })) {
                    ::kill(static_cast<pid_t>(p.processId()), sig);
                    caught = true;
                    break;
                }
                // A pause of 200 microseconds is short enough to catch a file that exists only
                // briefly, without the loop taking up a whole processor.
                usleep(200);
            }
            const RunResult r = finish(p);
            ASSERT_TRUE(r.ended);
            if (!caught)
                continue;
            // The signal has to be what ended the process. Cleaning up and then leaving by an
            // ordinary exit would hide from a shell or a script that the run was interrupted.
            EXPECT_EQ(r.signal, sig);
            const QStringList files = files_in(dir.path());
            EXPECT_TRUE(std::none_of(files.begin(), files.end(), [&](const QString& f) { return f.startsWith(temp_prefix); }))
                << "signal " << sig << ": " << files.join(", ").toStdString();
        }
        // If twenty attempts did not see the file, nothing has been tested. That counts as a
        // failure and not as a pass.
        EXPECT_TRUE(caught) << "the temporary file of signal " << sig << " was never seen";
    }
}

// A closed standard output is said to be closed; the picture goes nowhere else.
TEST(RenderCli, AClosedStandardOutputIsNamed)
{
    QTemporaryDir dir;
    // >&- closes descriptor 1 for this one command. A new file takes the lowest free descriptor,
    // so in a program that did not watch for this, some file it opens could become number 1 and
    // receive the picture.
    const RunResult r =
        render_from_shell("\"$R\" uv --set uv_resolution=10 --dpi 20 -o - --format png >&-", dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("cannot write to standard output: standard output is closed")) << r.err.toStdString();
    EXPECT_TRUE(files_in(dir.path()).isEmpty());
}

// Jobs run at once print what jobs run one after the other print, byte for
// byte and in the order of their lines, end with the same status and write
// the same files, from a file and from standard input. The slow first job
// keeps back the messages of the quick ones after it: a job refused by its
// worker, a line refused as it is read, a file that cannot be written.
TEST(RenderCli, ParallelJobsReportAsOneAfterTheOther)
{
    QTemporaryDir dir;
    const QByteArray slow = "lab --set L=40 --dpi 100 -o slow.png\n";
    const QByteArray good = "uv --set uv_resolution=10 --dpi 20 -o good.png\n";
    const QByteArray wheel = "hsv2d --set HS_resolution=10 --dpi 20 -o wheel.svg\n";
    const QByteArray unknown = "cmyk -o x.png\n";
    const QByteArray out_of_range = "lab --set L=101 -o x.png\n";
    const QByteArray open_quote = "lab -o 'x.png\n";
    const QByteArray unwritable = "uv --set uv_resolution=10 --dpi 20 -o no/such/x.png\n";
    struct Case {
        QByteArray jobs;
        int status;
    };
    // The first list mixes refusals found while reading a line, such as the open quote, with those
    // found by running a job, and ends with 2. The second has only files that cannot be written
    // and ends with 1. The third has no errors and must be silent.
    const Case cases[] = {
        {slow + unknown + open_quote + good + out_of_range + unwritable + "# a comment\n" + wheel +
             "lab --parallel 2 -o x.png\n",
         2},
        {slow + unwritable + good + "\n" + unwritable + wheel, 1},
        {slow + good + wheel, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (const QString& source : {dir.filePath("jobs.txt"), QStringLiteral("-")}) {
            // Each pair of case and source gets its own base folder, and each count a folder 1, 2
            // or 3 within it, so the runs write the same relative names without meeting.
            const QString base = dir.filePath(QStringLiteral("case%1").arg(n++));
            RunResult runs[3];
            const char* counts[] = {"1", "2", "3"};
            for (int i = 0; i < 3; ++i) {
                ASSERT_TRUE(QDir().mkpath(base + "/" + counts[i]));
                // The jobs file has the same path in all three runs. Messages quote that path, and
                // a different one would make them differ for a reason that has nothing to do with
                // running in parallel.
                runs[i] = render_jobs(base + "/" + counts[i], source, c.jobs, {"--parallel", counts[i]});
            }
            const std::string what = source.toStdString() + ", " + c.jobs.left(80).toStdString();
            // The run with one worker is checked against the table and then serves as the measure
            // for the runs with two and three.
            EXPECT_EQ(runs[0].status, c.status) << what << ": " << runs[0].err.toStdString();
            EXPECT_EQ(runs[0].err.isEmpty(), c.status == 0) << what;
            const QStringList files = files_in(base + "/1");
            EXPECT_TRUE(files.contains("slow.png")) << what;
            for (int i = 1; i < 3; ++i) {
                EXPECT_EQ(runs[i].status, runs[0].status) << what << ", --parallel " << counts[i];
                // The texts are compared whole, so a message that overtakes the one of an earlier
                // line fails even if each message is right by itself.
                EXPECT_EQ(runs[i].err.toStdString(), runs[0].err.toStdString()) << what << ", --parallel " << counts[i];
                EXPECT_EQ(files_in(base + "/" + counts[i]), files) << what << ", --parallel " << counts[i];
                for (const QString& file : files)
                    EXPECT_TRUE(read_file(base + "/" + counts[i] + "/" + file) == read_file(base + "/1/" + file))
                        << what << ", --parallel " << counts[i] << ": " << file.toStdString();
            }
        }
    }
}

// A worker that dies takes only its own job with it: that job is reported
// with the signal that ended it, and the others still run. The first worker
// takes the first, slow job, and is killed while it runs it.
TEST(RenderCli, ParallelJobsOutliveAWorkerThatDies)
{
    QTemporaryDir dir;
    const QString jobs = dir.filePath("jobs.txt");
    // The first job is large enough to be still at work when it is killed. The two small ones must
    // be taken over by whichever workers remain.
    ASSERT_TRUE(write_file(jobs,
                           "hsv3d --dpi 800 --size 1500x1500 -o slow.png\n"
                           "uv --set uv_resolution=10 --dpi 20 -o b.png\n"
                           "uv --set uv_resolution=10 --dpi 20 -o c.png\n"));
    const QString out = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(out));
    Command c = command(kRender, {"--jobs", jobs, "--parallel", "2"});
    c.cwd = out;
    QProcess p;
    ASSERT_TRUE(start(p, c));
    // The first worker (the lowest of the program's children) takes the first
    // job; it is killed once it has worked on it for a while (a worker that
    // dies before it has taken its job only hands it to the next).
    const QString children =
        QStringLiteral("/proc/%1/task/%1/children").arg(static_cast<qint64>(p.processId()));
    bool killed = false;
    // 60000 rounds with a pause of half a millisecond give at least 30 seconds before the test
    // gives up. The loop also ends once the program is known to have stopped.
    for (int i = 0; i < 60000 && !killed && p.state() == QProcess::Running; ++i) {
        QFile f(children);
        if (f.open(QIODevice::ReadOnly)) {
            long long first = 0;
            // An empty list splits into one empty piece, which toLongLong reads as 0. The test for
            // n > 0 leaves it out, and first stays 0 until a child is there.
            for (const QByteArray& pid : f.readAll().trimmed().split(' '))
                if (const long long n = pid.toLongLong(); n > 0 && (first == 0 || n < first))
                    first = n;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(first));
            if (first > 0 && stat.open(QIODevice::ReadOnly)) {
                // utime and stime, the 14th and 15th fields, after the name's ')'
                const QByteArray line = stat.readAll();
                // The process name stands in parentheses and may hold spaces and parentheses
                // itself, so the split starts after the last one. Skipping ") " makes the third
                // field index 0, which puts the 14th and 15th at 11 and 12.
                const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
                const long long ticks = fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : 0;
                // The times are in clock ticks. With 100 ticks a second, 30 ticks give 30 x 1000 /
                // 100 = 300 milliseconds. This is processor time, so a worker that is only waiting
                // for a job does not reach it.
                if (ticks * 1000 / sysconf(_SC_CLK_TCK) >= 300)
                    killed = ::kill(static_cast<pid_t>(first), SIGKILL) == 0;
            }
        }
        if (!killed)
            usleep(500);
    }
    ASSERT_TRUE(killed) << "no worker was seen";
    const RunResult r = finish(p);
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_EQ(r.err.toStdString(),
              "virelle-render: " + jobs.toStdString() + ":1: the worker process running this job was ended by signal " +
                  std::to_string(SIGKILL) + " (" + strsignal(SIGKILL) + ")\n");
    EXPECT_FALSE(QImage(out + "/b.png").isNull());
    EXPECT_FALSE(QImage(out + "/c.png").isNull());
    EXPECT_FALSE(QFile::exists(out + "/slow.png"));
}

// Two jobs at once writing one file: it ends as one of the two figures, whole.
TEST(RenderCli, ParallelJobsWritingOneFileLeaveOneWholeFigure)
{
    QTemporaryDir dir;
    const QString dark = dir.filePath("dark.png"), light = dir.filePath("light.png");
    // Both reference pictures share these settings and differ in the theme only, so the file the
    // jobs leave behind can be compared with each of them byte for byte.
    const QStringList lab = {"lab", "--set", "ab_resolution=100", "--dpi", "100"};
    ASSERT_EQ(render(lab + QStringList{"--theme", "dark", "-o", dark}).status, 0);
    ASSERT_EQ(render(lab + QStringList{"-o", light}).status, 0);
    const QString out = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(out));
    // Four rounds of dark and light make eight jobs for two workers. Neighbouring jobs draw
    // different figures, which gives many chances for both to be writing the one file together.
    QByteArray jobs;
    for (int i = 0; i < 4; ++i)
        jobs += "lab --set ab_resolution=100 --dpi 100 --theme dark -o same.png\n"
                "lab --set ab_resolution=100 --dpi 100 -o same.png\n";
    const RunResult r = render_jobs(out, "-", jobs, {"--parallel", "2"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(files_in(out), QStringList{"same.png"});
    const QByteArray written = read_file(out + "/same.png");
    // Which job finishes last is not settled, so either figure will do. A file with parts of both,
    // or one cut short, equals neither.
    EXPECT_TRUE(written == read_file(dark) || written == read_file(light));
}

// --parallel takes 1 to 64, and goes with --jobs on the command line only;
// refused, nothing runs.
TEST(RenderCli, ParallelGoesWithJobsAndTakesOneToSixtyFour)
{
    QTemporaryDir dir;
    const QString jobs = dir.filePath("jobs.txt"), written = dir.filePath("a.png");
    // The job writes to an absolute path because these runs do not set a working folder. The
    // single quotes keep the path one word whatever characters the folder's name has, short of a
    // quote.
    ASSERT_TRUE(write_file(jobs, "uv --set uv_resolution=10 --dpi 20 -o '" + written.toUtf8() + "'\n"));
    const char* needs = "--parallel needs a whole number from 1 to 64";
    struct Case {
        QStringList args;
        const char* says;
    };
    // 0 and 65 lie just outside the range. 99999999999999999999 does not fit into 64 bits, so it
    // must be refused and not wrap round to some number that might be allowed. In the case without
    // a value the message only has to name the option.
    const Case cases[] = {
        {{"--jobs", jobs, "--parallel", "0"}, needs},
        {{"--jobs", jobs, "--parallel", "65"}, needs},
        {{"--jobs", jobs, "--parallel", "-2"}, needs},
        {{"--jobs", jobs, "--parallel", "two"}, needs},
        {{"--jobs", jobs, "--parallel", "1.5"}, needs},
        {{"--jobs", jobs, "--parallel="}, needs},
        {{"--jobs", jobs, "--parallel", "99999999999999999999"}, needs},
        {{"--jobs", jobs, "--parallel"}, "--parallel"},
        {{"uv", "-o", written, "--parallel", "2"}, "--parallel goes with --jobs"},
        {{"--parallel", "2"}, "--parallel goes with --jobs"},
        {{"--jobs", jobs, "--parallel", "2", "uv"}, "--jobs goes alone"},
        {{"--jobs", jobs, "--parallel", "2", "--parallel", "1"}, "--parallel is given more than once"},
    };
    for (const Case& c : cases) {
        const RunResult r = render(c.args);
        EXPECT_EQ(r.status, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says)))
            << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
        // The jobs file itself is good, so if a refused command ran it all the same, a.png would
        // be there.
        EXPECT_FALSE(QFile::exists(written)) << c.args.join(' ').toStdString();
    }
    // These are the two ends of the range, which must both be accepted; 64 is far more than the
    // single job in the file can use.
    for (const QStringList& accepted : {QStringList{"--parallel", "1"}, QStringList{"--parallel=64"}}) {
        const RunResult r = render(QStringList{"--jobs", jobs} + accepted);
        EXPECT_EQ(r.status, 0) << accepted.join(' ').toStdString() << ": " << r.err.toStdString();
        // remove succeeds only if the file is there, so this line checks that the job ran and also
        // clears the way for the next round.
        EXPECT_TRUE(QFile::remove(written)) << accepted.join(' ').toStdString();
    }
    EXPECT_TRUE(render({"--help"}).out.contains("  --parallel N"));
}
