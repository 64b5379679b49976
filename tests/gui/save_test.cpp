// "Save" in the diagram window: the dialog it opens, what it writes, and what
// a failed write leaves behind.

#include <memory>
#include <sstream>

#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/diagram_window.h"
#include "diagrams/builders.h"
#include "settings/diagram_settings.h"

using namespace virelle;

namespace {

std::shared_ptr<const DiagramFigure> small_yxy()
{
    DiagramSettings s;
    s.xy_resolution = 50;
    return std::make_shared<const DiagramFigure>(build_Yxy_diagram(s));
}

// Answers the real dialog as a user pressing "Save" would, in dir.
QString accept_in(QFileDialog& dialog, const QString& dir)
{
    const QString name = QFileInfo(dialog.selectedFiles().value(0)).fileName();
    dialog.setDirectory(dir);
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

QStringList files_in(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden);
}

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
        EXPECT_EQ(d.nameFilters(),
                  (QStringList{"PNG files (*.png)", "JPEG files (*.jpg)", "TIFF files (*.tif)", "All files (*.*)"}));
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
    EXPECT_NE(err.find("does not exist"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
    EXPECT_TRUE(open_after_failure);
    EXPECT_EQ(files_in(dir.path()), QStringList{"f.png"});
}

// The path in the message is the user's text: escaped, on one line.
TEST(Save, AFailedWriteShowsThePathEscaped)
{
    DiagramSettings s;
    DiagramWindow w(s, small_yxy());
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("no\nsuch\x1b[2J/f.png"));
    w.set_save_dialog_runner([&](QFileDialog&) { return target; });

    std::ostringstream captured;
    auto* old = std::cerr.rdbuf(captured.rdbuf());
    w.save();
    std::cerr.rdbuf(old);

    const std::string err = captured.str();
    EXPECT_NE(err.find("no\\nsuch\\x1b[2J/f.png"), std::string::npos) << err;
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
    EXPECT_TRUE(files_in(dir.path()).isEmpty());
}
