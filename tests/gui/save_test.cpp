// "Save" in the diagram window: the dialog it opens, what it writes, and what
// a failed write leaves behind.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/diagram_window.h"
#include "app/figure_canvas.h"
#include "diagrams/builders.h"
#include "gui/process_checks.h"
#include "settings/diagram_settings.h"
#include "support/file_helpers.h"
#include "support/settings_fixtures.h"

using namespace virelle;
using virelle::testing::files_in;
using virelle::testing::read_file;
using virelle::testing::write_file;

namespace {

std::shared_ptr<const DiagramFigure> small_yxy()
{
    return std::make_shared<const DiagramFigure>(build_Yxy_diagram(virelle::testing::small_settings(1, 50)));
}

// Answers the real dialog as a user pressing "Save" would, in dir: with the
// suggested name, or with `typed` and the file type `filter`.
QString accept_in(QFileDialog& dialog, const QString& dir, const QString& typed = {}, const QString& filter = {})
{
    const QString name = typed.isEmpty() ? QFileInfo(dialog.selectedFiles().value(0)).fileName() : typed;
    dialog.setDirectory(dir);
    if (!filter.isEmpty()) {
        // Picked in the file-type box with the arrow keys, as a user picks it.
        auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        EXPECT_NE(types, nullptr);
        if (types) {
            const int index = types->findText(filter);
            EXPECT_GE(index, 0) << filter.toStdString();
            while (types->currentIndex() > index)
                QTest::keyClick(types, Qt::Key_Up);
            while (types->currentIndex() < index)
                QTest::keyClick(types, Qt::Key_Down);
        }
    }
    dialog.selectFile(name);
    // Return in the name field, as a user would press it.
    QTimer::singleShot(0, &dialog, [&dialog] {
        auto* name_edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name_edit, nullptr);
        QTest::keyClick(name_edit, Qt::Key_Return);
        if (dialog.isVisible()) // the dialog did not take the name
            dialog.reject();
    });
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

// What a failed save told the user: the box's texts, and standard error.
struct Told {
    int boxes = 0;
    QString title, text, informative;
    std::string err;
};

// Presses Save once with `path` as the dialog's answer; the box is looked
// at, not waited for.
Told save_as(DiagramWindow& w, const QString& path)
{
    Told told;
    w.set_save_dialog_runner([&](QFileDialog&) { return path; });
    w.set_message_box_runner([&](QMessageBox& box) {
        ++told.boxes;
        told.title = box.windowTitle();
        told.text = box.text();
        told.informative = box.informativeText();
        EXPECT_EQ(box.parentWidget(), &w) << "in the diagram window";
    });
    std::ostringstream captured;
    auto* old = std::cerr.rdbuf(captured.rdbuf());
    w.save();
    std::cerr.rdbuf(old);
    told.err = captured.str();
    return told;
}

// A file size limit for this process while it lives; SIGXFSZ ignored, so
// writing past it fails with "File too large", as on a full disk.
struct SizeLimit {
    explicit SizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old);
        handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = old;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~SizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, handler);
    }
    SizeLimit(const SizeLimit&) = delete;
    SizeLimit& operator=(const SizeLimit&) = delete;
    rlimit old{};
    void (*handler)(int) = nullptr;
};

// A window never shown gets its resize event only when it shows: given now,
// so that the canvas has the size Save reads.
void resize_now(DiagramWindow& w, QSize size)
{
    const QSize old = w.size();
    w.resize(size);
    QResizeEvent event(w.size(), old);
    QApplication::sendEvent(&w, &event);
}

// Root writes anywhere: for a read-only folder to mean anything, file
// access runs as an unprivileged user while this lives.
struct Unprivileged {
    Unprivileged()
    {
        if (geteuid() == 0)
            active = setegid(65534) == 0 && seteuid(65534) == 0;
    }
    ~Unprivileged()
    {
        if (active) {
            seteuid(0);
            setegid(0);
        }
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;
    bool active = false;
};

} // namespace

TEST(Save, DialogOffersTheSystemsNameEveryTime)
{
    DiagramSettings s;
    s.outfile = "u'v'_Diagram";
    DiagramWindow w(s, small_yxy());
    QTemporaryDir dir;
    int presses = 0;
    w.set_save_dialog_runner([&](QFileDialog& d) {
        ++presses;
        EXPECT_EQ(d.windowTitle(), "Save Diagram");
        EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
        // Every format in the table's order, then "All files".
        EXPECT_EQ(d.nameFilters(),
                  (QStringList{"PNG files (*.png)", "JPEG files (*.jpg)", "TIFF files (*.tif)", "SVG files (*.svg)",
                               "PDF files (*.pdf)", "All files (*.*)"}));
        EXPECT_EQ(d.defaultSuffix(), "png");
        const auto* name_edit = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        EXPECT_TRUE(name_edit && name_edit->text() == "u'v'_Diagram");
        // The first time the user picks another name; the second time the
        // suggestion is the system's name again.
        return presses == 1 ? dir.filePath("mine.png") : QString();
    });
    w.save();
    w.save();
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(files_in(dir.path()), QStringList{"mine.png"});
}

TEST(Save, AcceptingTheSuggestionWritesItWithPngAppended)
{
    for (const char* outfile : {"Yxy_Diagram", "L*u*v*_Diagram", "HSV(2d)_Diagram"}) {
        DiagramSettings s;
        s.outfile = outfile;
        DiagramWindow w(s, small_yxy());
        QTemporaryDir dir;
        w.set_save_dialog_runner([&](QFileDialog& d) { return accept_in(d, dir.path()); });
        w.save();
        EXPECT_EQ(files_in(dir.path()), QStringList{QString(outfile) + ".png"}) << outfile;
        const QImage img(dir.filePath(QString(outfile) + ".png"));
        EXPECT_FALSE(img.isNull()) << outfile;
        EXPECT_NEAR(img.dotsPerMeterX() * 0.0254, 400, 0.5);
    }
}

TEST(Save, CancelWritesNothing)
{
    DiagramSettings s;
    DiagramWindow w(s, small_yxy());
    QTemporaryDir dir;
    w.set_save_dialog_runner([&](QFileDialog& d) {
        d.setDirectory(dir.path());
        QTimer::singleShot(0, &d, [&d] { d.reject(); });
        return d.exec() == QDialog::Accepted ? d.selectedFiles().value(0) : QString();
    });
    w.save();
    EXPECT_TRUE(files_in(dir.path()).isEmpty());
}

TEST(Save, TheSavedPictureFollowsTheWindowsSize)
{
    DiagramSettings s;
    DiagramWindow w(s, small_yxy());
    w.show();
    QTemporaryDir dir;
    QString target = dir.filePath("small.png");
    w.set_save_dialog_runner([&](QFileDialog&) { return target; });
    w.save();
    w.resize(1000, 1000);
    target = dir.filePath("large.png");
    w.save();
    const QImage small(dir.filePath("small.png")), large(dir.filePath("large.png"));
    ASSERT_FALSE(small.isNull());
    ASSERT_FALSE(large.isNull());
    // The canvas grew from 630 to 900 px. The plot grows with it while texts
    // keep their point sizes, so the picture grows by a little less.
    EXPECT_GT(double(large.width()) / small.width(), 1.3);
    EXPECT_GT(double(large.height()) / small.height(), 1.3);
    EXPECT_LT(double(large.width()) / small.width(), 900.0 / 630.0 + 0.01);
}

TEST(Save, AFailedWriteIsReportedAndSaveWorksAgain)
{
    DiagramSettings s;
    s.RetryFlag = 0;
    DiagramWindow w(s, small_yxy());
    QTemporaryDir dir;
    QString target = dir.filePath("no/such/folder/f.png");
    w.set_save_dialog_runner([&](QFileDialog&) { return target; });
    int boxes = 0;
    w.set_message_box_runner([&](QMessageBox&) { ++boxes; });

    std::ostringstream captured;
    auto* old = std::cerr.rdbuf(captured.rdbuf());
    bool open_after_failure = false;
    QTimer::singleShot(0, &w, [&] {
        QTest::mouseClick(w.save_button(), Qt::LeftButton);
        open_after_failure = w.isVisible();
        target = dir.filePath("f.png");
        QTest::mouseClick(w.save_button(), Qt::LeftButton);
        QTest::mouseClick(w.quit_button(), Qt::LeftButton);
    });
    w.exec();
    std::cerr.rdbuf(old);

    const std::string err = captured.str();
    EXPECT_NE(err.find("no/such/folder/f.png"), std::string::npos) << err;
    EXPECT_NE(err.find("Folder does not exist"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(open_after_failure);
    EXPECT_EQ(files_in(dir.path()), QStringList{"f.png"});
}

// The path in the message is the user's text: escaped, on one line.
TEST(Save, AFailedWriteShowsThePathEscaped)
{
    DiagramSettings s;
    DiagramWindow w(s, small_yxy());
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("no\nsuch<b>\x1b[2J/f.png"));
    w.set_save_dialog_runner([&](QFileDialog&) { return target; });
    QString box_text;
    w.set_message_box_runner([&](QMessageBox& box) { box_text = box.informativeText(); });

    std::ostringstream captured;
    auto* old = std::cerr.rdbuf(captured.rdbuf());
    w.save();
    std::cerr.rdbuf(old);

    const std::string err = captured.str();
    EXPECT_NE(err.find("no\\nsuch<b>\\x1b[2J/f.png"), std::string::npos) << err;
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
    EXPECT_TRUE(files_in(dir.path()).isEmpty());
    EXPECT_FALSE(box_text.isEmpty()) << "the failure is shown in the window too";
    EXPECT_TRUE(box_text.contains(QStringLiteral("such&lt;b&gt;"))) << "shown as typed, not as markup";
}

TEST(Save, TheChosenTypeGivesANameWithoutExtensionItsExtension)
{
    struct Case {
        const char* filter;
        const char* file;
        QByteArray starts; // the format's signature
    };
    const Case cases[] = {
        {"JPEG files (*.jpg)", "fig2.jpg", QByteArray("\xff\xd8\xff", 3)},
        {"TIFF files (*.tif)", "fig2.tif", QByteArray("II*\0", 4)},
        {"SVG files (*.svg)", "fig2.svg", QByteArray("<?xml")},
        {"PDF files (*.pdf)", "fig2.pdf", QByteArray("%PDF-")},
        {"All files (*.*)", "fig2.png", QByteArray("\x89PNG")},
        {"PNG files (*.png)", "fig2.png", QByteArray("\x89PNG")},
    };
    for (const Case& c : cases) {
        DiagramSettings s;
        DiagramWindow w(s, small_yxy());
        QTemporaryDir dir;
        w.set_save_dialog_runner([&](QFileDialog& d) { return accept_in(d, dir.path(), "fig2", c.filter); });
        w.set_message_box_runner([&](QMessageBox& box) { ADD_FAILURE() << box.informativeText().toStdString(); });
        w.save();
        EXPECT_EQ(files_in(dir.path()), QStringList{c.file}) << c.filter;
        EXPECT_TRUE(read_file(dir.filePath(c.file)).startsWith(c.starts)) << c.filter;
    }
    // A name with an extension keeps it, whatever the type says.
    DiagramSettings s;
    DiagramWindow w(s, small_yxy());
    QTemporaryDir dir;
    w.set_save_dialog_runner([&](QFileDialog& d) { return accept_in(d, dir.path(), "mine.tif", "PNG files (*.png)"); });
    w.save();
    EXPECT_EQ(files_in(dir.path()), QStringList{"mine.tif"});
}

TEST(Save, TheDialogOpensWhereTheLastSaveOfTheRunWent)
{
    // Two passes of a run: each has a new window, the run's choices go on.
    RunChoices choices;
    QTemporaryDir first, second;
    QString opened_in;
    {
        DiagramSettings s;
        DiagramWindow w(s, small_yxy(), choices);
        w.set_save_dialog_runner([&](QFileDialog& d) {
            opened_in = d.directory().absolutePath();
            return accept_in(d, first.path());
        });
        w.save();
    }
    EXPECT_NE(opened_in, QDir(first.path()).absolutePath()) << "the first dialog opens where it always did";
    EXPECT_EQ(choices.save_folder, QDir(first.path()).absolutePath());
    {
        DiagramSettings s;
        s.outfile = "L*a*b*_Diagram";
        DiagramWindow w(s, small_yxy(), choices);
        // A failed save does not move it.
        EXPECT_EQ(save_as(w, second.filePath("missing/f.png")).boxes, 1);
        w.set_save_dialog_runner([&](QFileDialog& d) {
            opened_in = d.directory().absolutePath();
            const auto* name_edit = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            EXPECT_TRUE(name_edit && name_edit->text() == "L*a*b*_Diagram") << "still the system's name";
            return accept_in(d, second.path());
        });
        w.save();
    }
    EXPECT_EQ(opened_in, QDir(first.path()).absolutePath());
    EXPECT_EQ(choices.save_folder, QDir(second.path()).absolutePath());
    EXPECT_EQ(files_in(second.path()), QStringList{"L*a*b*_Diagram.png"});
}

TEST(Save, FailuresShowABoxWithTheFileAndTheCauseAndKeepTheOldFile)
{
    struct Case {
        const char* name;
        const char* cause;
    };
    const Case cases[] = {
        {"full disk", "No space left on device"},
        {"read-only folder", "Permission denied"},
        {"missing folder", "Folder does not exist"},
        {"named pipe", "Not a regular file (a named pipe)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiagramSettings s;
        DiagramWindow w(s, small_yxy());
        QTemporaryDir base;
        const QString dir = base.filePath("out");
        ASSERT_TRUE(QDir().mkpath(dir));
        QString target = dir + "/old.png";
        ASSERT_TRUE(write_file(target, "old contents"));
        Told told;
        const std::string name(c.name);
        if (name == "full disk") {
            // The disk fills up a few KB into the file.
            const SizeLimit limit(8192);
            told = save_as(w, target);
        } else if (name == "read-only folder") {
            ASSERT_TRUE(QFile::setPermissions(base.path(),
                                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadOther | QFile::ExeOther));
            ASSERT_TRUE(QFile::setPermissions(dir,
                                              QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther |
                                                  QFile::ReadGroup | QFile::ExeGroup));
            ASSERT_TRUE(QFile::setPermissions(target,
                                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                                  QFile::WriteOther | QFile::ReadGroup));
            const Unprivileged as_user;
            told = save_as(w, target);
        } else if (name == "missing folder") {
            target = dir + "/gone/old.png";
            told = save_as(w, target);
        } else {
            target = dir + "/pipe.png";
            ASSERT_EQ(mkfifo(QFile::encodeName(target).constData(), 0644), 0);
            told = save_as(w, target);
        }
        // "No space left on device" and "File too large" are the same
        // trouble; the file size limit gives the latter.
        const QString cause = name == "full disk" ? QStringLiteral("File too large") : QString(c.cause);
        EXPECT_EQ(told.boxes, 1);
        EXPECT_EQ(told.title, "Save Diagram");
        EXPECT_TRUE(told.text.contains(QFileInfo(target).fileName())) << told.text.toStdString();
        EXPECT_TRUE(told.informative.contains(cause)) << told.informative.toStdString();
        EXPECT_NE(told.err.find(target.toStdString()), std::string::npos) << told.err;
        EXPECT_NE(told.err.find(cause.toStdString()), std::string::npos) << told.err;
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(read_file(dir + "/old.png"), QByteArray("old contents"));
        const QStringList left = files_in(dir);
        EXPECT_EQ(left, name == "named pipe" ? QStringList({"old.png", "pipe.png"}) : QStringList{"old.png"});
    }
}

// The command line's limits for raster pictures, with what the encoder needs
// counted: refused before any painting, in a box naming them, nothing
// written and an old file kept.
TEST(Save, APictureBeyondTheLimitsIsRefusedBeforePainting)
{
    struct Case {
        const char* file;
        QSize window;
        const char* why; // part of the message
    };
    const Case cases[] = {
        // A canvas of 5400 px at 400 dpi: 21600 pixels a side.
        {"big.png", {6000, 6000}, "a picture of 21600 x 21600 pixels"},
        {"big.tif", {6000, 1000}, "a picture of 21600 x 3600 pixels"},
        // 11520 x 11520 pixels: within the sides, and within 1 GiB for the
        // picture alone, but libjpeg's coefficients take it past.
        {"big.jpg", {3200, 3200}, "needing 1.3 GiB of memory to make as JPEG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DiagramSettings s;
        DiagramWindow w(s, small_yxy());
        resize_now(w, c.window);
        QTemporaryDir dir;
        const QString target = dir.filePath(c.file);
        ASSERT_TRUE(write_file(target, "old contents"));
        const Told told = save_as(w, target);
        EXPECT_EQ(told.boxes, 1);
        EXPECT_EQ(told.title, "Save Diagram");
        EXPECT_TRUE(told.text.contains(c.file)) << told.text.toStdString();
        for (const QString& part : {QString::fromLatin1(c.why), QStringLiteral("At 400 dpi"),
                                    QStringLiteral("the limit is 20000 pixels on a side and 1 GiB"),
                                    QStringLiteral("make the window smaller, or save as SVG or PDF")})
            EXPECT_TRUE(told.informative.contains(part))
                << part.toStdString() << " in " << told.informative.toStdString();
        EXPECT_NE(told.err.find(c.why), std::string::npos) << told.err;
        EXPECT_EQ(std::count(told.err.begin(), told.err.end(), '\n'), 1) << "one line: " << told.err;
        EXPECT_EQ(files_in(dir.path()), QStringList{c.file});
        EXPECT_EQ(read_file(target), QByteArray("old contents"));
    }
    // The same window as SVG: not painted at the dpi, so written.
    DiagramSettings s;
    DiagramWindow w(s, small_yxy());
    resize_now(w, {6000, 6000});
    QTemporaryDir dir;
    EXPECT_EQ(save_as(w, dir.filePath("big.svg")).boxes, 0);
    EXPECT_TRUE(read_file(dir.filePath("big.svg")).startsWith("<?xml"));
}

// After the dialog's own question whether to replace it, a read-only file is
// still not replaced (the write replaces the file in its folder, which the
// file's own permissions would not stop): a box names the file and the
// cause, and nothing is written. Root may write to any file, so the
// permission bits decide, as they would for anyone else.
TEST(Save, AReadOnlyFileIsNotReplaced)
{
    struct Case {
        const char* name;
        QFile::Permissions permissions;
        bool as_user; // file access as an unprivileged user, not root
    };
    const QFile::Permissions read_only = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther; // 0444
    const Case cases[] = {
        {"0444", read_only, false},
        {"0444, as a user", read_only, true},
        // Writable by its owner only, and this user is not its owner.
        {"0644 of another owner", read_only | QFile::WriteOwner, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiagramSettings s;
        DiagramWindow w(s, small_yxy());
        QTemporaryDir base;
        // A folder anyone may write to: only the file's own permissions stop it.
        const QString dir = base.filePath("out");
        ASSERT_TRUE(QDir().mkpath(dir));
        const QFile::Permissions everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
            QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        ASSERT_TRUE(QFile::setPermissions(base.path(), everyone));
        ASSERT_TRUE(QFile::setPermissions(dir, everyone));
        const QString target = dir + "/kept.png";
        ASSERT_TRUE(write_file(target, "old contents"));
        ASSERT_TRUE(QFile::setPermissions(target, c.permissions));
        Told told;
        if (c.as_user) {
            const Unprivileged as_user;
            told = save_as(w, target);
        } else {
            told = save_as(w, target);
        }
        EXPECT_EQ(told.boxes, 1);
        EXPECT_EQ(told.title, "Save Diagram");
        EXPECT_TRUE(told.text.contains("kept.png")) << told.text.toStdString();
        EXPECT_TRUE(told.informative.contains("The file is read-only")) << told.informative.toStdString();
        EXPECT_NE(told.err.find(target.toStdString()), std::string::npos) << told.err;
        EXPECT_NE(told.err.find("read-only"), std::string::npos) << told.err;
        EXPECT_EQ(read_file(target), QByteArray("old contents"));
        EXPECT_EQ(files_in(dir), QStringList{"kept.png"});
    }
}

namespace {

using virelle::testing::address_space;
using virelle::testing::colourful;

// Runs in a child process (it lowers the address space it may use) and
// ends it: status 0 when all went as it should, 1 with the reason if not.
[[noreturn]] void paint_and_save_without_memory()
{
    const auto fail = [](const char* why) {
        std::fprintf(stderr, "%s\n", why);
        std::_Exit(1);
    };
    // The cylinder at its finest: every resolution at its upper bound.
    DiagramSettings s;
    virelle::testing::set_resolutions(s, virelle::testing::system_named("hsv3d"),
                                      {std::numeric_limits<IntParam>::max()});
    DiagramWindow w(s, std::make_shared<const DiagramFigure>(build_HSV_cylinder(s)));
    QTemporaryDir dir;
    w.resize(6000, 6000); // the cells alone would take about 100 MB
    QImage canvas(w.canvas()->size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::gray);
    rlimit old{};
    getrlimit(RLIMIT_AS, &old);
    rlimit tight = old;
    // Room for Save's own needs but not for the cells: the file dialog loads
    // Qt's image plugins, and with them libraries (libtiff, libjpeg and
    // theirs) that the program no longer maps at start.
    tight.rlim_cur = address_space() + (rlim_t{64} << 20);
    if (setrlimit(RLIMIT_AS, &tight) != 0)
        fail("cannot lower the address space");

    // The canvas shows the notice, not a partial figure.
    w.canvas()->render(&canvas);
    if (!w.canvas()->out_of_memory())
        fail("no notice: the figure was drawn");
    if (colourful(canvas))
        fail("cells were drawn");
    // Save says so, in the box and on standard error. The window within
    // the limits for raster pictures (3200 px: 11520 x 11520 pixels, about
    // 500 MB), still far beyond the memory left.
    resize_now(w, {3200, 3200});
    const Told told = save_as(w, dir.filePath("c.png"));
    if (told.boxes != 1 || !told.informative.contains(QStringLiteral("Not enough memory")) ||
        told.err.find("not enough memory") == std::string::npos)
        fail("Save did not report the lack of memory");
    if (!files_in(dir.path()).isEmpty())
        fail("Save left a file");

    // With memory again and a smaller window, the figure comes back.
    setrlimit(RLIMIT_AS, &old);
    w.resize(700, 700);
    QImage small(w.canvas()->size(), QImage::Format_ARGB32_Premultiplied);
    w.canvas()->render(&small);
    if (w.canvas()->out_of_memory() || !colourful(small))
        fail("the figure did not come back");
    std::fprintf(stderr, "went as it should\n");
    std::_Exit(0);
}

} // namespace

TEST(SaveDeathTest, WithoutMemoryTheCanvasShowsANoticeSaveSaysSoAndTheWindowGoesOn)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space; a limit on it means nothing here";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(paint_and_save_without_memory(), ::testing::ExitedWithCode(0), "went as it should");
}
