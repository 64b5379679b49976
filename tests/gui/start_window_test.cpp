/*
 * Drives the start window with mouse and key events and checks its layout, its panels, what RUN
 * stores or refuses, and when the window closes. Two records run through the tests: settings takes
 * what was read, out-of-range values included, while accepted changes only when a RUN passes. The
 * usual path is ok_for(), which builds a system's panel, then type() and click() on it, then
 * press_run(); entries and RUN exist only after an "OK ?". A timer records and dismisses message
 * boxes meanwhile, since the click on RUN does not return while a box is open. The last tests go
 * through run_start_window() instead.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QButtonGroup>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "form/start_window.h"
#include "settings/diagram_settings.h"
#include "settings/range_rules.h"

using namespace virelle;

namespace {

// What a message box showed, copied out because the box itself is dismissed right after it is
// recorded. The timer in ModalBoxes fills it by position, so the order of the fields matters.
struct ShownBox {
    QString title;
    QString text;
    qsizetype buttons;
    QString informative;
    bool informative_wraps = false;
};

// The unit of the expected widths: one digit in the widget's own font. Expectations given in
// characters therefore follow whatever font the machine really supplies, where fixed pixel widths
// would not.
int char_width(const QWidget* w)
{
    return w->fontMetrics().horizontalAdvance(QLatin1Char('0'));
}

// A label is n characters wide, or as wide as its own text where that is
// wider: never cut.
int label_width(const QLabel* l, int n)
{
    // With digits 8 pixels wide, a label of 5 characters must measure 40 pixels, but 52 if its
    // text needs 52.
    return std::max(n * char_width(l), l->fontMetrics().horizontalAdvance(l->text()));
}

// Positions of widgets with different parents, such as the panel's labels and the window's own
// buttons, can only be compared in one coordinate system. This maps the widget's origin to its
// top-level window and keeps its size.
QRect in_window(const QWidget* w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// Pixels of a widget's area in a grab of its window.
bool has_colour_near(const QImage& img, const QRect& area, QColor wanted, int tolerance = 10)
{
    // QRect's bottom() and right() name the last row and column inside it, hence the <=: an area
    // 10 pixels high from y = 100 runs from 100 to 109. The area must lie inside the image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            // Each channel may be off by the tolerance, because smoothed glyph edges mix text and
            // background. For #0738db and 10, green (56) may lie between 46 and 66 and blue (219)
            // between 209 and 229.
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - wanted.red()) <= tolerance && std::abs(c.green() - wanted.green()) <= tolerance &&
                std::abs(c.blue() - wanted.blue()) <= tolerance)
                return true;
        }
    return false;
}

// Looks among the application's top-level widgets, as run_start_window() makes its window itself
// and the tests hold no pointer to it. Hidden windows are passed over; null means none is on
// screen.
StartWindow* open_start_window()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<StartWindow*>(w); s && s->isVisible())
            return s;
    return nullptr;
}

// Counts hidden windows too, unlike open_start_window(), so a window that was closed but not
// destroyed still shows up here.
qsizetype start_windows_alive()
{
    qsizetype n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<StartWindow*>(w))
            ++n;
    return n;
}

// Records and dismisses every modal message box as soon as it shows, so that
// no test ever waits on one.
class ModalBoxes : public ::testing::Test {
protected:
    // The timer also fires in the nested event loop of an open box, and that is what lets a click
    // on RUN return. A test can therefore look at boxes right after press_run().
    void SetUp() override
    {
        closer_.setInterval(5);
        QObject::connect(&closer_, &QTimer::timeout, [this] {
            // With no modal widget, or one of another kind, the cast gives null and this tick does
            // nothing. A box not yet visible is left for a later tick, 5 ms on.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // The name Qt gives the label inside a message box that holds the informative text. A
            // box without such a label is recorded as not wrapping.
            auto* rule = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
            boxes.push_back({box->windowTitle(), box->text(), box->buttons().size(), box->informativeText(),
                             rule && rule->wordWrap()});
            // Clicked only after the box has been recorded, as the click ends it. The first button
            // is enough for the tests, which expect exactly one.
            box->buttons().first()->click();
        });
        closer_.start();
    }
    void TearDown() override { closer_.stop(); }

    std::vector<ShownBox> boxes;

private:
    // The connection ends with its sender, so the lambda's this cannot outlive the fixture. Being
    // declared after boxes, the timer is also destroyed before the vector it fills.
    QTimer closer_;
};

// Fixture with a window already open on the first pass. The two records belong to the fixture and
// not to the window, so a test can call open() again and find what an earlier window stored, as in
// a second pass of the program.
class StartWindowTest : public ModalBoxes {
protected:
    void SetUp() override
    {
        // The closer has to run before any window can raise a box; TearDown() undoes the two steps
        // in reverse.
        ModalBoxes::SetUp();
        open();
    }
    void TearDown() override
    {
        window.reset();
        ModalBoxes::TearDown();
    }

    void open()
    {
        // The new window is built before the assignment destroys the old one. Pointers to the old
        // window's widgets dangle afterwards, so tests fetch entries and buttons anew after
        // open().
        window = std::make_unique<StartWindow>(settings, accepted);
        window->show();
        // A failed ASSERT leaves only this helper, not the test that called it. The same goes for
        // the other helpers here that assert.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Only moves the radio button. The panel and settings.System_No stay as they are until "OK ?"
    // is pressed.
    void choose(int system) { QTest::mouseClick(window->system_button(system), Qt::LeftButton); }
    void press_ok() { QTest::mouseClick(window->ok_button(), Qt::LeftButton); }
    void ok_for(int system)
    {
        choose(system);
        press_ok();
    }
    void press_run()
    {
        // RUN comes with the panel, so on a window without one the accessor gives null.
        ASSERT_NE(window->run_button(), nullptr);
        QTest::mouseClick(window->run_button(), Qt::LeftButton);
    }
    // Replaces an entry's text through key events, so that the entry handles them as it does a
    // user's. Text outside ASCII cannot be typed this way; tests that need it call setText()
    // instead.
    void type(std::string_view setting, const QString& text)
    {
        QLineEdit* e = window->entry(setting);
        ASSERT_NE(e, nullptr) << setting;
        e->clear();
        QTest::keyClicks(e, text);
        // Shows at once when the entry dropped or changed a key; otherwise RUN would be tested
        // with another text than the test names.
        ASSERT_EQ(e->text(), text);
    }
    // A missing entry yields a marker that no test expects, so the comparison fails with a
    // readable message and no null pointer is followed.
    QString shown(std::string_view setting) const
    {
        QLineEdit* e = window->entry(setting);
        return e ? e->text() : QStringLiteral("<no entry>");
    }
    // Searching as QAbstractButton finds the radio buttons of the toggles as well as push buttons,
    // by object name.
    void click(const char* object_name)
    {
        auto* b = window->findChild<QAbstractButton*>(QLatin1String(object_name));
        ASSERT_NE(b, nullptr) << object_name;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Nothing overlaps, nothing sticks out of the window, no text is cut.
    void expect_clean_layout(const std::string& where)
    {
        // Containers such as the panel area are left out on purpose: they enclose their own
        // controls and would count as overlapping them. Hidden widgets are skipped because they
        // take no space on screen.
        std::vector<QWidget*> controls;
        for (QWidget* w : window->findChildren<QWidget*>())
            if (w->isVisible() &&
                (qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w)))
                controls.push_back(w);
        const QRect inside(0, 0, 540, 540);
        for (std::size_t i = 0; i < controls.size(); ++i) {
            QWidget* a = controls[i];
            EXPECT_TRUE(inside.contains(in_window(a))) << where << ": " << a->objectName().toStdString();
            // Starting at i + 1 tests each pair once and no control against itself; the 9 controls
            // of the first pass make 36 pairs. Neighbours may touch: one ending at x = 169 and one
            // starting at 170 do not intersect.
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(in_window(a).intersects(in_window(controls[j])))
                    << where << ": " << describe(a) << " overlaps " << describe(controls[j]);
            const QFontMetrics fm = a->fontMetrics();
            if (auto* l = qobject_cast<QLabel*>(a)) {
                EXPECT_LE(fm.horizontalAdvance(l->text()), l->contentsRect().width()) << where << ": " << describe(a);
                EXPECT_LE(fm.height(), l->contentsRect().height()) << where << ": " << describe(a);
            } else if (auto* r = qobject_cast<QRadioButton*>(a)) {
                // The size hint includes the round indicator as well as the text, so comparing the
                // text width alone would miss a cut label.
                EXPECT_GE(r->width(), r->sizeHint().width()) << where << ": " << describe(a);
                EXPECT_GE(r->height(), r->sizeHint().height()) << where << ": " << describe(a);
            } else if (auto* p = qobject_cast<QPushButton*>(a)) {
                // Wants more than 6 pixels beyond the text: a text of 44 pixels needs a button at
                // least 51 wide. Entries are held to the same margin below.
                EXPECT_LT(fm.horizontalAdvance(p->text()), p->width() - 6) << where << ": " << describe(a);
            } else if (auto* e = qobject_cast<QLineEdit*>(a)) {
                EXPECT_LT(fm.horizontalAdvance(e->text()), e->width() - 6) << where << ": " << describe(a);
            }
        }
    }

    // The problem line lies inside the window, on one line, overlaps no other
    // control and shows its whole text.
    void expect_line_fits(QLabel* line, const std::string& where)
    {
        const QRect at = in_window(line);
        EXPECT_TRUE(QRect(0, 0, 540, 540).contains(at)) << where << ": " << describe(line);
        EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->contentsRect().width()) << where;
        EXPECT_LE(line->fontMetrics().height(), line->contentsRect().height()) << where;
        // Less than two line spacings of height leaves no room for a second line. With a spacing
        // of 15 pixels the label may be at most 29 high, while the check above demands at least
        // the height of one line.
        EXPECT_LT(line->contentsRect().height(), 2 * line->fontMetrics().lineSpacing()) << where;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            const bool control =
                qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w);
            // The line itself has to be skipped, since its rectangle intersects itself.
            if (w == line || !w->isVisible() || !control)
                continue;
            EXPECT_FALSE(at.intersects(in_window(w))) << where << ": " << describe(line) << " overlaps " << describe(w);
        }
    }

    // Names a widget in failure messages by object name, text and place, for instance ok_button
    // "OK ?" at 40,190 followed by its size. For an entry the quotes stay empty, as only labels
    // and buttons supply a text.
    static std::string describe(const QWidget* w)
    {
        QString text;
        if (auto* l = qobject_cast<const QLabel*>(w))
            text = l->text();
        else if (auto* b = qobject_cast<const QAbstractButton*>(w))
            text = b->text();
        const QRect r = in_window(w);
        return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
            .arg(w->objectName(), text)
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height())
            .toStdString();
    }

    // Receives each value as RUN reads it, even one the range check then refuses, and is the
    // source of the texts a new panel shows.
    DiagramSettings settings;
    // Follows settings only on a RUN that passes, so tests compare the two to see that nothing
    // refused got through.
    DiagramSettings accepted;
    // Declared after the records it was given, so it would be destroyed before them even without
    // the reset in TearDown().
    std::unique_ptr<StartWindow> window;
};

// ------------------------------------------------------------- expectations

enum class Kind { Label, Entry, Toggle };

// One expected control of a panel, with its top-left corner in window coordinates. The meaning of
// text depends on kind: for an entry it is the setting's name, from which the test derives the
// object name and the stored text.
struct Widget {
    Kind kind;
    const char* text; // label text, entry setting, toggle text
    int x;
    int y;
    // Stays 0 for entries and toggles. Entries are measured against a fixed five characters, and
    // toggles only against their own size hint.
    int width_chars = 0; // labels
    const char* toggle_name = nullptr;
};

Widget label(const char* text, int x, int y, int chars)
{
    return {Kind::Label, text, x, y, chars};
}
// Takes no width, because the test expects all entries to be five characters wide, with up to 8
// pixels on top.
Widget entry(const char* setting, int x, int y)
{
    return {Kind::Entry, setting, x, y};
}
// The 0 only fills the width's place so that the name lands in toggle_name. The name is needed
// because "On" and "Off" occur twice in panels with both switches.
Widget toggle(const char* name, const char* text, int x, int y)
{
    return {Kind::Toggle, text, x, y, 0, name};
}
// The two ends of a range on one row. The first entry starts at 85 and the tilde at 130, so the
// entry has 45 pixels before it would run into the label; expect_clean_layout() checks that it
// does not.
std::vector<Widget> pair(const char* low, const char* high, int y)
{
    return {entry(low, 85, y), label(" ~ ", 130, y, 3), entry(high, 155, y)};
}
// The digits in the names are also the buttons' ids in their group: the test expects id 7 for
// type_button07. The same holds for grid(), where type_button10 has id 10.
std::vector<Widget> wavelength(int y)
{
    return {toggle("type_button07", "On", 170, y), toggle("type_button08", "Off", 230, y)};
}
std::vector<Widget> grid(int y)
{
    return {toggle("type_button09", "On", 170, y), toggle("type_button10", "Off", 230, y)};
}

// Everything one system's panel must contain. The split into rows only helps the reader, as the
// test walks all widgets alike and counts them over the whole panel.
struct Panel {
    int system;
    std::vector<std::vector<Widget>> rows;
    // Also the expected Tab order, and its first name is the entry that "OK ?" focuses and
    // selects. It must list as many names as rows has entries.
    std::vector<const char*> entries; // in reading order
    // Whether the panel has this switch at all; without it the window's accessor for the group
    // must give null.
    bool wavelength;
    bool grid;
};

const std::vector<Panel>& panels()
{
    // Rows start at y = 260 and stand 40 pixels apart, down to 420 for the longest panels. A range
    // takes two lists at the same y: at 300 in system 2, the name at 40, the pair from 85 to the
    // entry at 155, and the limits at 210.
    static const std::vector<Panel> p = {
        {1,
         {{label("Y =", 40, 260, 5), entry("bright_Y", 85, 260), label("( 0 ~ 100 )", 140, 260, 10)},
          {label("x,y resolution =", 40, 300, 14), entry("xy_resolution", 170, 300),
           label("( 10 ~ 800 )", 220, 300, 12)},
          {label("Wavelength", 40, 340, 10)},
          wavelength(340),
          {label("Grid Line", 40, 380, 10)},
          grid(380)},
         {"bright_Y", "xy_resolution"},
         true,
         true},
        {2,
         {{label("L* =", 40, 260, 5), entry("L", 85, 260), label("( 0 ~ 100 )", 140, 260, 10)},
          {label("u* =", 40, 300, 5), label("( -120 ~ 120 )", 210, 300, 12)},
          pair("us_min", "us_max", 300),
          {label("v* =", 40, 340, 5), label("( -120 ~ 120 )", 210, 340, 12)},
          pair("vs_min", "vs_max", 340),
          {label("u*, v* resolution =", 40, 380, 16), entry("usvs_resolution", 170, 380),
           label("( 10 ~ 800 )", 220, 380, 10)},
          {label("Grid Line", 40, 420, 10)},
          grid(420)},
         {"L", "us_min", "us_max", "vs_min", "vs_max", "usvs_resolution"},
         false,
         true},
        {3,
         {{label("u', v' resolution =", 40, 260, 16), entry("uv_resolution", 170, 260),
           label("( 10 ~ 800 )", 220, 260, 10)},
          {label("Wavelength", 40, 300, 12)},
          wavelength(300),
          {label("Grid Line", 40, 340, 10)},
          grid(340)},
         {"uv_resolution"},
         true,
         true},
        {4,
         {{label("L* =", 40, 260, 5), entry("L", 85, 260), label("( 0 ~ 100 )", 140, 260, 10)},
          {label("a* =", 40, 300, 5), label("( -128 ~ 128 )", 210, 300, 12)},
          pair("a_min", "a_max", 300),
          {label("b* =", 40, 340, 5), label("( -128 ~ 128 )", 210, 340, 12)},
          pair("b_min", "b_max", 340),
          {label("a*, b* resolution =", 40, 380, 16), entry("ab_resolution", 170, 380),
           label("( 10 ~ 800 )", 220, 380, 10)},
          {label("Grid Line", 40, 420, 10)},
          grid(420)},
         {"L", "a_min", "a_max", "b_min", "b_max", "ab_resolution"},
         false,
         true},
        {5,
         {{label("V =", 40, 260, 5), entry("V", 85, 260), label("( 0 ~ 1.0 )", 140, 260, 10)},
          {label("H, S resolution =", 40, 300, 16), entry("HS_resolution", 170, 300),
           label("( 10 ~ 800 )", 220, 300, 10)}},
         {"V", "HS_resolution"},
         false,
         false},
        {6,
         {{label("H =", 40, 260, 5), label("( 0 ~ 2 ) \u03c0", 210, 260, 10)},
          pair("start_angle", "end_angle", 260),
          {label("H resolution =", 40, 300, 12), entry("theta_resolution", 155, 300),
           label("( 10 ~ 180 )", 210, 300, 10)},
          {label("S resolution =", 40, 340, 12), entry("r_resolution", 155, 340), label("( 10 ~ 50 )", 210, 340, 10)},
          {label("V resolution =", 40, 380, 12), entry("z_resolution", 155, 380), label("( 10 ~ 50 )", 210, 380, 10)}},
         {"start_angle", "end_angle", "theta_resolution", "r_resolution", "z_resolution"},
         false,
         false},
    };
    return p;
}

// font() gives the font that was asked for, not the one the machine found for it, so the family
// check holds even where Times New Roman is not installed.
void expect_times_bold(const QWidget* w, int points, const std::string& what)
{
    EXPECT_EQ(w->font().family(), QStringLiteral("Times New Roman")) << what;
    EXPECT_EQ(w->font().pointSize(), points) << what;
    EXPECT_TRUE(w->font().bold()) << what;
}

} // namespace

// ------------------------------------------------------------- the window

TEST_F(StartWindowTest, FirstPassShowsTheChoiceOnly)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Virelle"));
    EXPECT_EQ(window->size(), QSize(540, 540));
    EXPECT_EQ(window->pos(), QPoint(50, 20));
    EXPECT_EQ(window->system_group()->checkedId(), 1);
    EXPECT_TRUE(window->system_button(1)->isChecked());
    EXPECT_EQ(window->panel_area(), nullptr);
    EXPECT_EQ(window->run_button(), nullptr);
    EXPECT_TRUE(window->findChildren<QLineEdit*>().isEmpty());
    // Searched by name besides asking the accessor, so a button that exists but is not handed out
    // would be noticed too.
    EXPECT_EQ(window->findChild<QPushButton*>(QStringLiteral("run_button")), nullptr);
    // Only the fixed widgets: two labels, six systems, "OK ?".
    EXPECT_EQ(window->findChildren<QLabel*>().size(), 2);
    EXPECT_EQ(window->findChildren<QAbstractButton*>().size(), 7);
    expect_clean_layout("first pass");
}

TEST_F(StartWindowTest, OpensWithTheSystemOfThePreviousPass)
{
    // Has to be stored before open(), since the window picks its checked button when it is made.
    // The remembered system alone brings no panel; that still takes "OK ?".
    settings.System_No = 4;
    open();
    EXPECT_TRUE(window->system_button(4)->isChecked());
    EXPECT_EQ(window->system_group()->checkedId(), 4);
    EXPECT_EQ(window->panel_area(), nullptr);
    EXPECT_EQ(window->run_button(), nullptr);
}

TEST_F(StartWindowTest, FixedWidgetsStandWhereTheyBelong)
{
    struct Fixed {
        const char* name;
        const char* text;
        int x, y;
        int width_chars; // 0: natural
        int points;
    };
    // The names of the system buttons have the letter O before their number, as in type_buttonO1,
    // while those of the toggles have the digit zero, as in type_button07. Mixing them up makes
    // findChild() return null.
    const Fixed fixed[] = {
        {"Title_label", "Virelle", 140, 10, 26, 18},  {"radiobutton_label_O", "Select System", 20, 60, 12, 14},
        {"type_buttonO1", "Yxy", 30, 95, 0, 12},      {"type_buttonO2", "L*u*v*", 130, 95, 0, 12},
        {"type_buttonO3", "u'v'", 230, 95, 0, 12},    {"type_buttonO4", "L*a*b*", 330, 95, 0, 12},
        {"type_buttonO5", "HSV(2d)", 430, 95, 0, 12}, {"type_buttonO6", "HSV(3d)", 430, 125, 0, 12},
        {"ok_button", "OK ?", 40, 190, 5, 12},
    };
    for (const auto& f : fixed) {
        auto* w = window->findChild<QWidget*>(QLatin1String(f.name));
        ASSERT_NE(w, nullptr) << f.name;
        EXPECT_EQ(w->pos(), QPoint(f.x, f.y)) << f.name;
        expect_times_bold(w, f.points, f.name);
        if (auto* l = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(l->text(), QString::fromUtf8(f.text)) << f.name;
            EXPECT_EQ(l->width(), label_width(l, f.width_chars)) << f.name;
            EXPECT_TRUE(l->alignment() & Qt::AlignLeft) << f.name;
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_EQ(b->text(), QString::fromUtf8(f.text)) << f.name;
            if (f.width_chars) {
                // The button's own padding depends on the style, so 8 pixels either way are
                // allowed. At 8 pixels a digit, five characters give 40 and the button may be 32
                // to 48 wide.
                EXPECT_NEAR(b->width(), f.width_chars * char_width(b), 8) << f.name;
            } else {
                // No width given means the natural size, which for these radio buttons is exactly
                // the size hint.
                EXPECT_EQ(b->size(), b->sizeHint()) << f.name;
            }
        }
    }
    EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("Title_label"))->font().underline());
    // Each system's number is its button's id in the group, which is why checkedId() can be
    // compared with System_No directly.
    for (int code = 1; code <= 6; ++code)
        EXPECT_EQ(window->system_group()->id(window->system_button(code)), code);
}

TEST_F(StartWindowTest, ColoursAsGiven)
{
    // System 2 offers what the checks below need: several entries, so that one without a selection
    // can be sampled, and the grid toggles.
    ok_for(2);
    const QImage img = window->grab().toImage();
    EXPECT_EQ(img.pixelColor(3, 3), QColor(QStringLiteral("#dafaee")));
    EXPECT_EQ(img.pixelColor(530, 530), QColor(QStringLiteral("#dafaee")));

    const auto area = [](const QWidget* w) { return in_window(w); };
    for (QPushButton* b : {window->ok_button(), window->run_button()}) {
        const QRect r = area(b);
        // Sampled near the right edge at half height, beside the centred text, to hit the button's
        // background. The text colour is searched for instead, because where a glyph's pixels fall
        // depends on the font.
        EXPECT_EQ(img.pixelColor(r.right() - 5, r.center().y()), QColor(QStringLiteral("#8cffa5"))) << describe(b);
        EXPECT_TRUE(has_colour_near(img, r, QColor(QStringLiteral("#ff0335")))) << describe(b);
    }
    // An entry other than the first, whose text "OK ?" selects.
    const QRect e = area(window->entry("us_min"));
    // The text starts at the left, so 3 pixels from the right edge the entry shows its background.
    EXPECT_EQ(img.pixelColor(e.right() - 3, e.center().y()), QColor(QStringLiteral("#ffcccc")));
    EXPECT_TRUE(has_colour_near(img, e, QColor(QStringLiteral("#0738db"))));

    // The list's type is spelled out because its elements are pointers to different widget
    // classes, from which no common type would be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{
             window->findChild<QLabel*>(QStringLiteral("Title_label")), window->system_button(3),
             window->findChild<QRadioButton*>(QStringLiteral("type_button09"))}) {
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(has_colour_near(img, area(w), QColor(QStringLiteral("#0738db")))) << describe(w);
    }
    for (QLabel* l : window->panel_area()->findChildren<QLabel*>()) {
        EXPECT_TRUE(has_colour_near(img, area(l), QColor(QStringLiteral("#0738db")))) << describe(l);
        // A label's corner shows the window's colour, so the label must not bring a background of
        // its own.
        EXPECT_EQ(img.pixelColor(area(l).topLeft()), QColor(QStringLiteral("#dafaee"))) << describe(l);
    }
}

// ------------------------------------------------------------- panels

TEST_F(StartWindowTest, EveryPanelRowByRow)
{
    settings.WL = WL_Off; // the groups must follow the stored switches
    open();
    for (const Panel& p : panels()) {
        const std::string where = "system " + std::to_string(p.system);
        // All six panels are built one after another in the same window, so each one but the first
        // also replaces its predecessor, and leftovers of that would upset the counts below.
        ok_for(p.system);
        EXPECT_EQ(settings.System_No, p.system) << where;
        QWidget* area = window->panel_area();
        ASSERT_NE(area, nullptr) << where;

        int labels = 0, entries = 0, toggles = 0;
        for (const auto& row : p.rows)
            for (const Widget& w : row) {
                const std::string what = where + ": " + w.text;
                if (w.kind == Kind::Label) {
                    ++labels;
                    QLabel* found = nullptr;
                    // Matched by text and place together, since a text can occur twice in a panel:
                    // system 2 has two " ~ " labels and two with ( -120 ~ 120 ).
                    for (QLabel* l : area->findChildren<QLabel*>())
                        if (l->text() == QString::fromUtf8(w.text) && in_window(l).topLeft() == QPoint(w.x, w.y))
                            found = l;
                    ASSERT_NE(found, nullptr) << what << " at " << w.x << "," << w.y;
                    EXPECT_EQ(found->width(), label_width(found, w.width_chars)) << what;
                    expect_times_bold(found, 12, what);
                } else if (w.kind == Kind::Entry) {
                    ++entries;
                    auto* e = window->findChild<QLineEdit*>(QString::fromUtf8(w.text) + QStringLiteral("_in"));
                    ASSERT_NE(e, nullptr) << what;
                    // The accessor takes the setting's name and the object name adds "_in"; both
                    // ways must lead to the same entry.
                    EXPECT_EQ(window->entry(w.text), e) << what;
                    EXPECT_EQ(in_window(e).topLeft(), QPoint(w.x, w.y)) << what;
                    // find_parameter() describes a setting, and its last is a pointer to the
                    // string member holding the remembered text. The arrow binds tighter than .*,
                    // so the member is looked up first and then applied to settings.
                    EXPECT_EQ(e->text().toStdString(), settings.*find_parameter(w.text)->last) << what;
                    EXPECT_GE(e->width(), 5 * char_width(e)) << what;
                    EXPECT_LE(e->width(), 5 * char_width(e) + 8) << what;
                    expect_times_bold(e, 12, what);
                } else {
                    ++toggles;
                    auto* r = area->findChild<QRadioButton*>(QLatin1String(w.toggle_name));
                    ASSERT_NE(r, nullptr) << what << " " << w.toggle_name;
                    EXPECT_EQ(r->text(), QString::fromUtf8(w.text)) << what;
                    EXPECT_EQ(in_window(r).topLeft(), QPoint(w.x, w.y)) << what;
                    expect_times_bold(r, 12, what);
                }
            }
        // Each expected widget was found above, so equal counts mean that the panel holds nothing
        // else.
        EXPECT_EQ(area->findChildren<QLabel*>().size(), labels) << where;
        EXPECT_EQ(area->findChildren<QLineEdit*>().size(), entries) << where;
        EXPECT_EQ(area->findChildren<QRadioButton*>().size(), toggles) << where;
        // Checks the table against itself: entries and rows are written by hand and must agree,
        // because the focus and Tab tests rely on entries alone.
        EXPECT_EQ(static_cast<std::size_t>(entries), p.entries.size()) << where;

        // Fatal on a mismatch, as the blocks below use the groups without testing for null.
        ASSERT_EQ(window->wavelength_group() != nullptr, p.wavelength) << where;
        ASSERT_EQ(window->grid_group() != nullptr, p.grid) << where;
        if (p.wavelength) {
            EXPECT_EQ(window->wavelength_group()->objectName(), QStringLiteral("selection00"));
            // The value of the stored switch is the id of the checked button, so the two compare
            // directly. WL was set to Off above while GL kept its default On, which covers both
            // positions.
            EXPECT_EQ(window->wavelength_group()->checkedId(), WL_Off) << where;
            EXPECT_EQ(window->wavelength_group()->id(area->findChild<QRadioButton*>(QStringLiteral("type_button07"))),
                      7);
        }
        if (p.grid) {
            EXPECT_EQ(window->grid_group()->objectName(), QStringLiteral("selectionG0"));
            EXPECT_EQ(window->grid_group()->checkedId(), GL_On) << where;
            EXPECT_EQ(window->grid_group()->id(area->findChild<QRadioButton*>(QStringLiteral("type_button10"))), 10);
        }

        QPushButton* run = window->run_button();
        ASSERT_NE(run, nullptr) << where;
        EXPECT_EQ(run->text(), QStringLiteral("RUN"));
        // RUN keeps its place whatever the number of rows: system 5 ends with the row at 300,
        // systems 2 and 4 with the one at 420.
        EXPECT_EQ(in_window(run).topLeft(), QPoint(40, 475)) << where;
        expect_times_bold(run, 12, where + " RUN");
        expect_clean_layout(where);
    }
}

TEST_F(StartWindowTest, OkReplacesThePanelWhole)
{
    ok_for(2);
    // A QPointer turns null when its object is deleted. The checks after the second "OK ?" thus
    // tell deleted widgets from ones merely hidden or taken out of the layout.
    const QPointer<QWidget> old_area = window->panel_area();
    const QPointer<QPushButton> old_run = window->run_button();
    const QPointer<QLineEdit> old_entry = window->entry("us_max");
    ASSERT_TRUE(old_area && old_run && old_entry);

    ok_for(5);
    EXPECT_TRUE(old_area.isNull());
    EXPECT_TRUE(old_run.isNull());
    EXPECT_TRUE(old_entry.isNull());
    EXPECT_EQ(settings.System_No, 5);
    EXPECT_EQ(settings.outfile, "HSV(2d)_Diagram");

    // Searched as QObject because selectionG0 is a button group, which is not a widget and would
    // not turn up in a search for QWidget.
    for (const char* gone : {"L_in", "us_min_in", "us_max_in", "vs_min_in", "vs_max_in", "usvs_resolution_in",
                             "type_button09", "type_button10", "selectionG0"})
        EXPECT_EQ(window->findChild<QObject*>(QLatin1String(gone)), nullptr) << gone;
    QStringList texts;
    for (QLabel* l : window->findChildren<QLabel*>())
        texts << l->text();
    for (const char* gone : {"L* =", "u* =", "v* =", "u*, v* resolution =", "Grid Line", " ~ ", "( -120 ~ 120 )"})
        EXPECT_FALSE(texts.contains(QString::fromUtf8(gone))) << gone;
    EXPECT_EQ(window->findChildren<QPushButton*>(QStringLiteral("run_button")).size(), 1);
    EXPECT_EQ(window->findChildren<QLineEdit*>().size(), 2);
    // Rows three to five are empty: below the second row only RUN remains.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // The panel area is exempt as the container of the rows. The third row would start at 340,
        // and system 5 has rows at 260 and 300 only.
        if (w->isVisible() && w != window->panel_area() && in_window(w).top() >= 340) {
            EXPECT_EQ(w, window->run_button()) << describe(w);
        }
    }
}

TEST_F(StartWindowTest, OkForTheSameSystemDropsWhatWasTyped)
{
    // Without a RUN, 42 reaches no record. The second "OK ?" builds the panel anew from settings,
    // so the entry shows the default 100 and the toggle is On again.
    ok_for(1);
    type("bright_Y", QStringLiteral("42"));
    click("type_button08");
    press_ok();
    EXPECT_EQ(shown("bright_Y"), QStringLiteral("100"));
    EXPECT_EQ(window->wavelength_group()->checkedId(), WL_On);
    EXPECT_EQ(settings.bright_Y, 100);
}

TEST_F(StartWindowTest, ASystemTurnedOnWithoutOkLeavesTheOldPanelInCharge)
{
    ok_for(3);
    // From here the checked button and the panel disagree. RUN has to go by the panel: it stores
    // uv_resolution and leaves System_No, outfile and V alone.
    choose(5);
    EXPECT_EQ(settings.System_No, 3);
    EXPECT_EQ(settings.outfile, "u'v'_Diagram");
    ASSERT_NE(window->entry("uv_resolution"), nullptr);
    EXPECT_EQ(window->entry("V"), nullptr);
    type("uv_resolution", QStringLiteral("300"));
    press_run();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(window->run_accepted());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(settings.System_No, 3);
    EXPECT_EQ(settings.outfile, "u'v'_Diagram");
    EXPECT_EQ(settings.uv_resolution, 300);
    EXPECT_EQ(accepted.uv_resolution, 300);
    EXPECT_EQ(settings.V, 1.0);
}

// ------------------------------------------------------------- RUN

TEST_F(StartWindowTest, PassingRunStoresCanonicalTextsTakesTogglesAndCloses)
{
    // The entries hold texts that differ from what is stored: spaces around the number and leading
    // zeros go, so " 050 " becomes 50, and a single underscore between digits is skipped, so
    // "1_00" becomes 100.
    ok_for(1);
    type("bright_Y", QStringLiteral(" 050 "));
    type("xy_resolution", QStringLiteral("1_00"));
    click("type_button08");
    click("type_button10");
    press_run();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(window->run_accepted());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(settings.bright_Y, 50);
    EXPECT_EQ(settings.bright_Y_last, "50");
    EXPECT_EQ(settings.xy_resolution, 100);
    EXPECT_EQ(settings.xy_resolution_last, "100");
    EXPECT_EQ(settings.WL, WL_Off);
    EXPECT_EQ(settings.GL, GL_Off);
    EXPECT_EQ(accepted.bright_Y, 50);
    EXPECT_EQ(accepted.xy_resolution_last, "100");

    // The window is gone after a passing RUN, so a second pass needs a new one. It shows the
    // stored forms "50" and "100", not the texts typed before.
    open();
    ok_for(1);
    EXPECT_EQ(shown("bright_Y"), QStringLiteral("50"));
    EXPECT_EQ(shown("xy_resolution"), QStringLiteral("100"));
    EXPECT_EQ(window->wavelength_group()->checkedId(), WL_Off);
    EXPECT_EQ(window->grid_group()->checkedId(), GL_Off);
}

TEST_F(StartWindowTest, RealFieldsComeBackCanonically)
{
    // Real settings are remembered with a decimal point even when typed without one, "2" as "2.0".
    // The resolution is an integer and only loses its sign, "+180" becoming "180".
    ok_for(6);
    type("start_angle", QStringLiteral("0"));
    type("end_angle", QStringLiteral("2"));
    type("theta_resolution", QStringLiteral("+180"));
    press_run();
    EXPECT_TRUE(window->run_accepted());
    EXPECT_EQ(settings.start_angle_last, "0.0");
    EXPECT_EQ(settings.end_angle_last, "2.0");
    EXPECT_EQ(settings.theta_resolution_last, "180");
    open();
    ok_for(6);
    EXPECT_EQ(shown("start_angle"), QStringLiteral("0.0"));
    EXPECT_EQ(shown("end_angle"), QStringLiteral("2.0"));
}

TEST_F(StartWindowTest, RefusedValuesAreRememberedAndShownCanonically)
{
    struct Case {
        int system;
        const char* setting;
        QString typed;
        QString shown_after;
    };
    // Far above the largest 64-bit integer, which has 19 digits. It must count as a whole number
    // out of range and come back digit for digit, neither wrapped nor clamped.
    const QString thirty = QStringLiteral("123456789012345678901234567890");
    // Each text reads as a number and fails only the range rule. 1e999 is too large for a double
    // and becomes inf; us_min = 10 lies within the limits, but a range starting there does not
    // contain 0.
    const Case cases[] = {
        {1, "bright_Y", QStringLiteral(" 0150 "), QStringLiteral("150")},
        {1, "xy_resolution", QStringLiteral("9"), QStringLiteral("9")},
        {3, "uv_resolution", thirty, thirty},
        {2, "us_min", QStringLiteral("10"), QStringLiteral("10")},
        {5, "V", QStringLiteral("1.01"), QStringLiteral("1.01")},
        {5, "V", QStringLiteral("1e999"), QStringLiteral("inf")},
        {5, "V", QStringLiteral("NaN"), QStringLiteral("nan")},
        {6, "start_angle", QStringLiteral("-Infinity"), QStringLiteral("-inf")},
        {6, "start_angle", QStringLiteral("1.7"), QStringLiteral("1.7")}, // above end_angle 1.6
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.setting) + " = " + c.typed.toStdString();
        // Refused values stay in settings, so without fresh records a case would fail because of
        // the one before. Both must be reset before open(), which builds the window on them.
        settings = DiagramSettings{};
        accepted = DiagramSettings{};
        boxes.clear();
        open();
        ok_for(c.system);
        type(c.setting, c.typed);
        press_run();
        ASSERT_EQ(boxes.size(), 1u) << what;
        EXPECT_EQ(boxes[0].title, QStringLiteral("Error")) << what;
        EXPECT_EQ(boxes[0].text, QStringLiteral("Out of Range")) << what;
        EXPECT_EQ(boxes[0].buttons, 1) << what;
        // The window stays as the user left it.
        EXPECT_TRUE(window->isVisible()) << what;
        EXPECT_FALSE(window->run_accepted()) << what;
        // The entry keeps the raw text while settings already holds the canonical one. For " 0150
        // " that is "150", which the entry shows only after the "OK ?" below rebuilds the panel.
        EXPECT_EQ(shown(c.setting), c.typed) << what;
        EXPECT_EQ(QString::fromStdString(settings.*find_parameter(c.setting)->last), c.shown_after) << what;
        // Nothing refused reaches the accepted record.
        EXPECT_TRUE(passes_range_rule(c.system, accepted)) << what;
        // The remembered text in accepted must still equal that of a freshly made record, as no
        // RUN has passed since the reset.
        EXPECT_EQ(accepted.*find_parameter(c.setting)->last, DiagramSettings{}.*find_parameter(c.setting)->last)
            << what;
        press_ok();
        EXPECT_EQ(shown(c.setting), c.shown_after) << what;
    }
}

TEST_F(StartWindowTest, FailedRunsLeaveTheTogglesAsTheyWere)
{
    ok_for(1);
    click("type_button08");
    click("type_button10");

    // First kind of failure: 150 reads but is out of range, which brings a box. The switches are
    // stored only when the whole RUN passes, so both are still On in settings.
    type("bright_Y", QStringLiteral("150"));
    press_run();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(settings.WL, WL_On);
    EXPECT_EQ(settings.GL, GL_On);

    type("bright_Y", QStringLiteral("50"));
    // Second kind of failure: the text does not read as a whole number. No box comes, so the count
    // stays at the 1 from before; Y = 50 was read first and is stored, while the resolution keeps
    // 600.
    type("xy_resolution", QStringLiteral("600.0"));
    testing::internal::CaptureStderr();
    press_run();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(settings.WL, WL_On);
    EXPECT_EQ(settings.GL, GL_On);
    EXPECT_EQ(settings.bright_Y, 50);
    EXPECT_EQ(settings.xy_resolution, 600);

    // A later passing RUN from the same panel takes the toggles as they are.
    type("xy_resolution", QStringLiteral("500"));
    // Grid goes back to On while wavelength is still Off from the first click. The passing RUN
    // must store the panel's present state, Off and On.
    click("type_button09");
    press_run();
    EXPECT_TRUE(window->run_accepted());
    EXPECT_EQ(settings.WL, WL_Off);
    EXPECT_EQ(settings.GL, GL_On);
}

TEST_F(StartWindowTest, TogglesSwitchedAndRefusedComeBackAsStored)
{
    // After the refusal the two kinds of input part ways: the rebuilt panel shows the refused 801,
    // which was remembered, but the toggle returns to On, which is what settings still holds.
    ok_for(3);
    click("type_button08");
    type("uv_resolution", QStringLiteral("801"));
    press_run();
    ASSERT_EQ(boxes.size(), 1u);
    press_ok();
    EXPECT_EQ(window->wavelength_group()->checkedId(), WL_On);
    EXPECT_EQ(shown("uv_resolution"), QStringLiteral("801"));
}

// A panel without a switch has no group for RUN to read, and the stored value must survive. WL
// starts at Off, since with the default On an unwanted reset to the default would go unnoticed.
TEST_F(StartWindowTest, SystemsWithoutTogglesLeaveTheSwitchesAlone)
{
    settings.WL = WL_Off;
    open();
    ok_for(2); // grid only
    click("type_button10");
    press_run();
    ASSERT_TRUE(window->run_accepted());
    EXPECT_EQ(settings.GL, GL_Off);
    EXPECT_EQ(settings.WL, WL_Off);
    open();
    ok_for(5); // neither
    press_run();
    ASSERT_TRUE(window->run_accepted());
    EXPECT_EQ(settings.GL, GL_Off);
    EXPECT_EQ(settings.WL, WL_Off);
}

TEST_F(StartWindowTest, LightnessIsSharedByBothPlanes)
{
    // Systems 2 and 4 both show the setting L, so a value accepted in one must appear in the
    // other. It is passed on both ways, 70 from 2 to 4 and then 20 back.
    ok_for(2);
    type("L", QStringLiteral("70"));
    press_run();
    ASSERT_TRUE(window->run_accepted());
    open();
    ok_for(4);
    EXPECT_EQ(shown("L"), QStringLiteral("70"));
    type("L", QStringLiteral("20"));
    press_run();
    ASSERT_TRUE(window->run_accepted());
    open();
    ok_for(2);
    EXPECT_EQ(shown("L"), QStringLiteral("20"));
}

TEST_F(StartWindowTest, UnreadableFieldStopsAtThatField)
{
    // RUN reads the entries in panel order and stores each at once, so us_max splits the panel: L
    // and us_min take the typed values, while us_max and all after it, the toggle included, keep
    // the old ones.
    ok_for(2);
    type("L", QStringLiteral("70"));
    type("us_min", QStringLiteral("-50"));
    type("us_max", QStringLiteral("1__0"));
    type("vs_min", QStringLiteral("-20"));
    type("vs_max", QStringLiteral("20"));
    type("usvs_resolution", QStringLiteral("100"));
    click("type_button10");

    testing::internal::CaptureStderr();
    press_run();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->run_accepted());
    EXPECT_EQ(settings.L, 70);
    EXPECT_EQ(settings.L_last, "70");
    EXPECT_EQ(settings.us_min, -50);
    EXPECT_EQ(settings.us_max, 100);
    EXPECT_EQ(settings.us_max_last, "100");
    EXPECT_EQ(settings.vs_min, -100);
    EXPECT_EQ(settings.vs_max, 100);
    EXPECT_EQ(settings.usvs_resolution, 600);
    EXPECT_EQ(settings.GL, GL_On);
    EXPECT_EQ(accepted.L, 50);
    // One line on standard error naming the field and the text.
    EXPECT_NE(err.find("us_max"), std::string::npos) << err;
    EXPECT_NE(err.find("1__0"), std::string::npos) << err;
    // Needed before the next check: for an empty string size() - 1 wraps around to the value of
    // npos, which find() returns as well, and the comparison would pass without any message.
    ASSERT_FALSE(err.empty());
    // The first newline is also the last character, so the message is exactly one line.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    // The panel stays as the user left it and can be corrected.
    EXPECT_EQ(shown("us_max"), QStringLiteral("1__0"));
    EXPECT_EQ(window->grid_group()->checkedId(), GL_Off);
    // Only the faulty entry is typed again. The other texts and the toggle still stand in the
    // panel, so this RUN picks up -20 and the grid switch without further input.
    type("us_max", QStringLiteral("10"));
    press_run();
    EXPECT_TRUE(window->run_accepted());
    EXPECT_EQ(settings.vs_min, -20);
    EXPECT_EQ(settings.GL, GL_Off);
}

TEST_F(StartWindowTest, IntegerFieldsRefuseARealText)
{
    // "600.0" equals a whole number but is not written as one, so it is refused as unreadable. The
    // 600 found afterwards is the default left in place, not the typed value.
    ok_for(1);
    type("bright_Y", QStringLiteral("40"));
    type("xy_resolution", QStringLiteral("600.0"));
    testing::internal::CaptureStderr();
    press_run();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(settings.bright_Y, 40);
    EXPECT_EQ(settings.xy_resolution_last, "600");
    EXPECT_NE(err.find("xy_resolution"), std::string::npos) << err;
    EXPECT_TRUE(window->isVisible());
}

// ------------------------------------------------------------- telling the user

// An entry that does not read gets the focus with its text selected, and a
// line under "RUN" names its field and what is wrong, besides the
// diagnostic on standard error.
TEST_F(StartWindowTest, AnUnreadableEntryIsSelectedAndNamedUnderRun)
{
    struct Case {
        int system;
        const char* setting;
        QString typed;
        QString line;
    };
    // The line uses the panel's wording for a setting, and "(first)" or "(last)" tells the two
    // ends of a range apart. Real settings say "not a number", integers "not a whole number".
    // Full-width digits and a decimal comma do not read.
    const Case cases[] = {
        {1, "xy_resolution", QStringLiteral("600.0"),
         QStringLiteral("x,y resolution: \"600.0\" is not a whole number")},
        {1, "bright_Y", QStringLiteral("1,5"), QStringLiteral("Y: \"1,5\" is not a whole number")},
        {3, "uv_resolution", QStringLiteral("\uff16\uff10\uff10"),
         QStringLiteral("u', v' resolution: \"\uff16\uff10\uff10\" is not a whole number")},
        {2, "us_max", QStringLiteral("1__0"), QStringLiteral("u* (last): \"1__0\" is not a whole number")},
        {4, "b_min", QStringLiteral("-"), QStringLiteral("b* (first): \"-\" is not a whole number")},
        {5, "V", QStringLiteral("0,5"), QStringLiteral("V: \"0,5\" is not a number")},
        {6, "end_angle", QStringLiteral("2\u03c0"), QStringLiteral("H (last): \"2\u03c0\" is not a number")},
        {6, "z_resolution", QStringLiteral("1e2"), QStringLiteral("V resolution: \"1e2\" is not a whole number")},
    };
    QApplication::setActiveWindow(window.get());
    for (const Case& c : cases) {
        const std::string what = std::string(c.setting) + " = " + c.typed.toStdString();
        // One window serves all cases, because "OK ?" rebuilds the panel from settings and so
        // clears the unreadable text of the case before.
        ok_for(c.system);
        ASSERT_NE(window->entry(c.setting), nullptr) << what;
        window->entry(c.setting)->setText(c.typed); // typed keys are ASCII only
        testing::internal::CaptureStderr();
        press_run();
        const std::string err = testing::internal::GetCapturedStderr();

        EXPECT_TRUE(boxes.empty()) << what;
        EXPECT_TRUE(window->isVisible()) << what;
        EXPECT_NE(err.find(c.setting), std::string::npos) << what << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << what << ": " << err;

        QLineEdit* e = window->entry(c.setting);
        EXPECT_EQ(window->focusWidget(), e) << what;
        EXPECT_EQ(e->selectedText(), c.typed) << what;

        QLabel* line = window->problem_line();
        ASSERT_NE(line, nullptr) << what;
        EXPECT_TRUE(line->isVisible()) << what;
        EXPECT_EQ(line->text(), c.line) << what;
        EXPECT_EQ(line->objectName(), QStringLiteral("entry_problem"));
        const QRect at = in_window(line), run = in_window(window->run_button());
        // The line starts at x = 40, flush with RUN, and lies wholly below it.
        EXPECT_EQ(at.left(), 40) << what;
        EXPECT_GT(at.top(), run.bottom()) << what;
        expect_line_fits(line, what);
        // On the window's background, not in a box of its own.
        const QImage img = window->grab().toImage();
        EXPECT_EQ(img.pixelColor(at.topLeft()), QColor(QStringLiteral("#dafaee"))) << what;
        // With the wider tolerance of 40, red (176) may lie between 136 and 216, which leaves room
        // for the smoothing of thin strokes.
        EXPECT_TRUE(has_colour_near(img, at, QColor(QStringLiteral("#b00020")), 40)) << what;
    }
}

// The line goes at the next RUN, whatever that RUN finds, and at "OK ?".
TEST_F(StartWindowTest, TheProblemLineGoesAtTheNextRunOrOk)
{
    // Needs the panel of system 1. The entry still holds "600.0" afterwards, which the steps below
    // build on. The captured message is thrown away, as only the line in the window matters here.
    const auto fail_once = [&] {
        type("xy_resolution", QStringLiteral("600.0"));
        testing::internal::CaptureStderr();
        press_run();
        testing::internal::GetCapturedStderr();
        ASSERT_NE(window->problem_line(), nullptr);
    };
    ok_for(1);
    fail_once();
    press_ok();
    EXPECT_EQ(window->problem_line(), nullptr);
    // The accessor giving null is not enough: the search makes sure that no label stays behind in
    // the window.
    EXPECT_TRUE(window->findChildren<QLabel*>(QStringLiteral("entry_problem")).isEmpty());

    fail_once();
    type("xy_resolution", QStringLiteral("900")); // reads, but out of range
    press_run();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(window->problem_line(), nullptr);
    EXPECT_TRUE(window->findChildren<QLabel*>(QStringLiteral("entry_problem")).isEmpty());

    // Two failures in a row show one line, the last one's.
    fail_once();
    // Now both entries are unreadable, as the resolution still holds "600.0". Reading stops at the
    // first one in panel order, so the line must speak of Y.
    type("bright_Y", QStringLiteral("x"));
    testing::internal::CaptureStderr();
    press_run();
    testing::internal::GetCapturedStderr();
    ASSERT_NE(window->problem_line(), nullptr);
    EXPECT_EQ(window->problem_line()->text(), QStringLiteral("Y: \"x\" is not a whole number"));
    EXPECT_EQ(window->findChildren<QLabel*>(QStringLiteral("entry_problem")).size(), 1);

    type("bright_Y", QStringLiteral("50"));
    type("xy_resolution", QStringLiteral("500"));
    press_run();
    EXPECT_TRUE(window->run_accepted());
    EXPECT_EQ(window->problem_line(), nullptr);
}

// A long pasted text keeps the line inside the window: shortened in its
// middle, so that the field's name and what is wrong stay, the whole in
// its tooltip. Control characters show escaped.
TEST_F(StartWindowTest, ALongOrStrangeTextKeepsTheLineOnOneLineInsideTheWindow)
{
    ok_for(1);
    // 301 characters, far wider than the window. The final x makes the text unreadable; the nines
    // alone would be a whole number and bring the range box instead of the line.
    const QString long_text = QString(300, QLatin1Char('9')) + QStringLiteral("x");
    type("xy_resolution", long_text);
    testing::internal::CaptureStderr();
    press_run();
    testing::internal::GetCapturedStderr();
    QLabel* line = window->problem_line();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->text().startsWith(QStringLiteral("x,y resolution: \"999"))) << line->text().toStdString();
    EXPECT_TRUE(line->text().endsWith(QStringLiteral("\" is not a whole number"))) << line->text().toStdString();
    EXPECT_TRUE(line->toolTip().contains(long_text));
    expect_line_fits(line, "long text");

    window->entry("xy_resolution")->setText(QStringLiteral("6\x1b[2J0\u202e0"));
    testing::internal::CaptureStderr();
    press_run();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(window->problem_line(), nullptr);
    EXPECT_EQ(window->problem_line()->text(),
              QStringLiteral("x,y resolution: \"6\\x1b[2J0\\u202e0\" is not a whole number"));
    EXPECT_NE(err.find("\"6\\x1b[2J0\\u202e0\""), std::string::npos) << err;
    // The raw escape character must not reach standard error, where a terminal would act on the
    // sequence.
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
}

// "Out of Range" keeps its title and text, and its informative text names
// the field and its rule; the entry that breaks it is then selected.
TEST_F(StartWindowTest, OutOfRangeNamesTheFieldAndItsRule)
{
    struct Case {
        int system;
        const char* setting;
        QString typed;
        QString rule;
    };
    // Rules about a range name both ends together, so us_min and b_max are answered for "u* range"
    // and "b* range". The minus sign is U+2212, not a hyphen. 1.7 is a valid angle by itself but
    // exceeds the default end of 1.6.
    const Case cases[] = {
        {1, "bright_Y", QStringLiteral("150"), QStringLiteral("Y: 0 ~ 100")},
        {1, "xy_resolution", QStringLiteral("9"), QStringLiteral("x,y resolution: 10 ~ 800")},
        {2, "us_min", QStringLiteral("10"), QStringLiteral("u* range: \u2212120 ~ 120, and the range must contain 0")},
        {4, "b_max", QStringLiteral("129"), QStringLiteral("b* range: \u2212128 ~ 128, and the range must contain 0")},
        {5, "V", QStringLiteral("nan"), QStringLiteral("V: 0 ~ 1.0")},
        {6, "start_angle", QStringLiteral("1.7"), QStringLiteral("H: first \u2264 last")},
    };
    QApplication::setActiveWindow(window.get());
    for (const Case& c : cases) {
        const std::string what = std::string(c.setting) + " = " + c.typed.toStdString();
        settings = DiagramSettings{}; // refused values of the case before stay stored
        boxes.clear();
        open();
        // open() has just replaced the window, so the activation before the loop no longer applies
        // to the one under test.
        QApplication::setActiveWindow(window.get());
        ok_for(c.system);
        type(c.setting, c.typed);
        press_run();
        ASSERT_EQ(boxes.size(), 1u) << what;
        EXPECT_EQ(boxes[0].title, QStringLiteral("Error")) << what;
        EXPECT_EQ(boxes[0].text, QStringLiteral("Out of Range")) << what;
        EXPECT_EQ(boxes[0].informative, c.rule) << what;
        EXPECT_FALSE(boxes[0].informative_wraps) << what << ": the rule keeps one line";
        EXPECT_EQ(boxes[0].buttons, 1) << what;
        // The line under RUN belongs to texts that do not read; a value out of range is explained
        // in the box alone.
        EXPECT_EQ(window->problem_line(), nullptr) << what;
        QLineEdit* e = window->entry(c.setting);
        EXPECT_EQ(window->focusWidget(), e) << what;
        EXPECT_EQ(e->selectedText(), c.typed) << what;
        EXPECT_EQ(e->text(), c.typed) << what;
    }
}

// Asks the window for its own focus widget, which it remembers even when the window system has not
// made it active. The application's focus widget would be null then.
TEST_F(StartWindowTest, OkPutsTheFocusInTheFirstEntry)
{
    QApplication::setActiveWindow(window.get());
    for (const Panel& p : panels()) {
        ok_for(p.system);
        EXPECT_EQ(window->focusWidget(), window->entry(p.entries.front())) << p.system;
    }
}

// Typed at once after "OK ?", a value replaces the remembered one: "9" over
// "0" gives "9", not "90".
TEST_F(StartWindowTest, OkSelectsTheFirstEntrySoThatTypingReplacesIt)
{
    QApplication::setActiveWindow(window.get());
    for (const Panel& p : panels()) {
        ok_for(p.system);
        QLineEdit* first = window->entry(p.entries.front());
        ASSERT_NE(first, nullptr) << p.system;
        // An empty entry would pass the next check without anything being selected, as both
        // strings would be empty.
        ASSERT_FALSE(first->text().isEmpty()) << p.system;
        EXPECT_EQ(first->selectedText(), first->text()) << p.system;
        ASSERT_EQ(window->focusWidget(), first) << p.system;
        // Sent to whichever widget has the focus, as real typing would be, and not to the entry
        // directly. If the selection were missing, the 9 would join the old text.
        QTest::keyClicks(window->focusWidget(), QStringLiteral("9"));
        EXPECT_EQ(first->text(), QStringLiteral("9")) << p.system;
    }
}

// ------------------------------------------------------------- keyboard

TEST_F(StartWindowTest, TabWalksTheEntriesInVisualOrder)
{
    // The window's own focus widget is followed, so that the walk does not
    // depend on a window manager making the window active.
    QApplication::setActiveWindow(window.get());
    for (const Panel& p : panels()) {
        ok_for(p.system);
        std::vector<QLineEdit*> order;
        for (const char* name : p.entries)
            order.push_back(window->entry(name));
        // Reading order is also top-to-bottom, left-to-right on screen.
        for (std::size_t i = 1; i < order.size(); ++i) {
            // First ties the table to the screen: each entry lies lower than the one before, or
            // right of it on the same row. Only then does the Tab order below count as the visual
            // one.
            const QRect a = in_window(order[i - 1]), b = in_window(order[i]);
            EXPECT_TRUE(a.top() < b.top() || (a.top() == b.top() && a.left() < b.left())) << p.system;
        }
        order.front()->setFocus();
        ASSERT_EQ(window->focusWidget(), order.front()) << p.system;
        for (std::size_t i = 1; i < order.size(); ++i) {
            QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(window->focusWidget(), order[i]) << "system " << p.system << ", entry " << i;
        }
        // Walks back from the last entry and stops at i = 1, as i is unsigned and order[i - 1]
        // must exist. System 3 has a single entry, so neither loop runs for it.
        for (std::size_t i = order.size() - 1; i > 0; --i) {
            QTest::keyClick(window->focusWidget(), Qt::Key_Backtab);
            EXPECT_EQ(window->focusWidget(), order[i - 1]) << "system " << p.system << ", back to " << i - 1;
        }
    }
}

TEST_F(StartWindowTest, ReturnInAnEntryActsAsRun)
{
    // Covers both keys, Return on the main block and Enter on the keypad, and one entry each. The
    // first RUN is refused, which also shows that the key works again after a box.
    ok_for(1);
    type("bright_Y", QStringLiteral("150"));
    QTest::keyClick(window->entry("bright_Y"), Qt::Key_Return);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(window->isVisible());
    type("bright_Y", QStringLiteral("25"));
    QTest::keyClick(window->entry("xy_resolution"), Qt::Key_Enter);
    EXPECT_TRUE(window->run_accepted());
    EXPECT_EQ(settings.bright_Y, 25);
}

// ------------------------------------------------------------- the entry point

class RunStartWindow : public ModalBoxes {
protected:
    // Runs the window, driving it with act once it shows; a watchdog closes
    // it should act not end it, so a fault fails instead of hanging.
    void run(std::function<void(StartWindow*)> act, const StartWindowHook& on_created = {})
    {
        bool acted = false;
        // Queued before the window exists, it fires once run_start_window() runs its event loop.
        // By then the window is on screen and can be found.
        QTimer::singleShot(0, [&] {
            StartWindow* w = open_start_window();
            // On failure only the lambda returns. acted stays false, so the check after the call
            // reports it too.
            ASSERT_NE(w, nullptr);
            acted = true;
            act(w);
        });
        bool watchdog_fired = false;
        // Gives act five seconds to end the window. Closing it makes run_start_window() return,
        // and the flag then turns the run into a failure.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            watchdog_fired = true;
            if (StartWindow* w = open_start_window())
                w->close();
        });
        watchdog.start(5000);
        run_start_window(settings, accepted, on_created);
        EXPECT_TRUE(acted);
        EXPECT_FALSE(watchdog_fired);
        // Hidden windows count as well: the call must destroy its window before it returns, not
        // just close it.
        EXPECT_EQ(start_windows_alive(), 0);
    }

    DiagramSettings settings;
    DiagramSettings accepted;
};

TEST_F(RunStartWindow, ReturnsOnceAPassingRunDestroyedTheWindow)
{
    // The click on RUN ends the window when the values pass, so it comes last and w is not used
    // after it.
    run([](StartWindow* w) {
        w->system_button(3)->click();
        w->ok_button()->click();
        w->entry("uv_resolution")->setText(QStringLiteral("320"));
        w->run_button()->click();
    });
    EXPECT_EQ(settings.System_No, 3);
    EXPECT_EQ(settings.uv_resolution, 320);
    EXPECT_EQ(accepted.uv_resolution, 320);
}

// The program's timing probe watches the window through this hook (form/
// knows nothing of it): given the window once, before it is on screen.
TEST_F(RunStartWindow, HandsTheHookItsWindowBeforeShowingIt)
{
    std::vector<StartWindow*> handed;
    // Starts as true so that the final check fails unless the hook has really run and seen the
    // window hidden.
    bool visible_when_handed = true;
    StartWindow* driven = nullptr;
    run(
        [&](StartWindow* w) {
            driven = w;
            // Closes through the QWindow beneath the widget, the way a request from the window
            // system arrives, and not through QWidget::close().
            w->windowHandle()->close();
        },
        [&](StartWindow& w) {
            handed.push_back(&w);
            visible_when_handed = w.isVisible();
        });
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed.front(), driven);
    EXPECT_FALSE(visible_when_handed);
}

TEST_F(RunStartWindow, ReturnsWhenTheWindowSystemClosesIt)
{
    // Nothing was pressed, so the record keeps its defaults: system 1 and its file name.
    run([](StartWindow* w) { w->windowHandle()->close(); });
    EXPECT_EQ(settings.System_No, 1);
    EXPECT_EQ(settings.outfile, "Yxy_Diagram");
}

TEST_F(RunStartWindow, ClosingAfterARefusalDrawsTheLastAcceptedValues)
{
    // First pass: Yxy accepted with Y = 30.
    run([](StartWindow* w) {
        // No system is chosen first, since number 1 is checked by default.
        w->ok_button()->click();
        w->entry("bright_Y")->setText(QStringLiteral("30"));
        w->run_button()->click();
    });
    // Fatal, because the second pass proves nothing unless 30 was accepted here.
    ASSERT_EQ(accepted.bright_Y, 30);
    // Second pass: Y = 150 refused, then the window is closed.
    run([](StartWindow* w) {
        w->ok_button()->click();
        w->entry("bright_Y")->setText(QStringLiteral("150"));
        w->findChild<QRadioButton*>(QStringLiteral("type_button08"))->click();
        // Returns only after the timer has dismissed the "Out of Range" box, so the close on the
        // next line meets a window free to close.
        w->run_button()->click();
        w->windowHandle()->close();
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(settings.bright_Y, 150);
    EXPECT_EQ(settings.bright_Y_last, "150");
    // The switch was clicked to Off, but the refused RUN did not store it.
    EXPECT_EQ(settings.WL, WL_On);
    // At this point the records differ: settings remembers 150 for the next pass, accepted still
    // has 30. settings_to_draw() must take the value from accepted, so the figure is drawn with Y
    // = 30.
    const DiagramSettings drawn = settings_to_draw(settings, accepted);
    EXPECT_EQ(drawn.bright_Y, 30);
    EXPECT_EQ(drawn.System_No, 1);
}
