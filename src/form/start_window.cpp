#include "form/start_window.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include <QButtonGroup>
#include <QEventLoop>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "form/app_icon.h"
#include "form/first_paint.h"
#include "form/push_button.h"
#include "plot/figure_renderer.h"
#include "settings/diagram_system.h"
#include "settings/field_reading.h"
#include "settings/range_rules.h"

namespace virelle {

namespace {

// Look of the window.
constexpr const char* kBackground = "#dafaee";
constexpr const char* kTextBlue = "#0738db";
constexpr const char* kEntryBackground = "#ffcccc";
// The line that says why an entry did not read: a dark red that stays
// readable on the window's background.
constexpr const char* kProblemText = "#b00020";
constexpr const char* kFamily = "Times New Roman";

// The panel area starts below "OK ?"; everything of a panel lives in it, so
// that deleting it clears the whole panel at once.
constexpr int kPanelTop = 240;
constexpr int kFirstRowY = 260;
constexpr int kRowStep = 40;
constexpr int kCaptionX = 40;
constexpr int kRunX = 40, kRunY = 475;
constexpr int kPairLowX = 85, kPairTildeX = 130, kPairHighX = 155;
constexpr int kOnX = 170, kOffX = 230;
// The problem line stands under "RUN", as wide as the window allows.
constexpr int kProblemGap = 6, kProblemRightMargin = 10;

QFont times(int points, bool underline = false)
{
    QFont f(QString::fromLatin1(kFamily), points, QFont::Bold);
    f.setUnderline(underline);
    return f;
}

// A width of n characters of the widget's own font.
int chars(const QWidget* w, int n)
{
    return n * w->fontMetrics().horizontalAdvance(QLatin1Char('0'));
}

QString colours(const char* text, const char* background)
{
    return QStringLiteral("color: %1; background-color: %2;").arg(QLatin1String(text), QLatin1String(background));
}

QLabel* make_label(QWidget* parent, const QString& text, int x, int y, int width_chars, const QFont& font)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setStyleSheet(colours(kTextBlue, kBackground));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Never narrower than its own text, so that a font a little wider than
    // the one the widths were chosen for does not cut a character off.
    const int width = std::max(chars(label, width_chars), label->fontMetrics().horizontalAdvance(text));
    label->setGeometry(x, y, width, label->sizeHint().height());
    return label;
}

// Panel captions and hints take the height of an entry, so that the texts of
// one row share a line.
QLabel* make_row_label(QWidget* parent, const QString& text, int x, int y, int width_chars, int row_height)
{
    QLabel* label = make_label(parent, text, x, y, width_chars, times(12));
    label->resize(label->width(), std::max(label->height(), row_height));
    return label;
}

QRadioButton* make_radio(QWidget* parent, QButtonGroup* group, int id, const QString& text, int x, int y)
{
    auto* radio = new QRadioButton(text, parent);
    radio->setFont(times(12));
    radio->setStyleSheet(colours(kTextBlue, kBackground));
    group->addButton(radio, id);
    radio->move(x, y);
    radio->resize(radio->sizeHint());
    return radio;
}

QString entry_style()
{
    return QStringLiteral("QLineEdit { %1 border: 1px solid #808080; padding: 0px; }")
        .arg(colours(kTextBlue, kEntryBackground));
}

QLineEdit* make_entry(QWidget* parent, std::string_view setting, const std::string& text, int x, int y)
{
    auto* entry = new QLineEdit(QString::fromStdString(text), parent);
    entry->setObjectName(QString::fromUtf8(setting.data(), static_cast<qsizetype>(setting.size())) +
                         QStringLiteral("_in"));
    entry->setFont(times(12));
    entry->setStyleSheet(entry_style());
    entry->setGeometry(x, y, chars(entry, 5) + 4, entry->sizeHint().height());
    entry->setCursorPosition(0);
    return entry;
}

int entry_height()
{
    QLineEdit probe;
    probe.setFont(times(12));
    probe.setStyleSheet(entry_style());
    return probe.sizeHint().height();
}

// Where the rows of a panel stand. What they show comes from the system
// table: its parameter rows from the top, then its toggle rows. A range's
// two entries always stand at kPairLowX and kPairHighX.
struct RowPlace {
    int caption_width;
    int entry_x; // a single entry's x; unused for a range
    int hint_x;
    int hint_width;
};

// The places of the rows the panels have had from the start, by the setting
// (the lower end of a range) each row edits; a row of its own takes the
// place of its kind (row_place).
struct KnownRowPlace {
    std::string_view setting;
    RowPlace place;
};
constexpr KnownRowPlace kRowPlaces[] = {
    {"bright_Y", {5, 85, 140, 10}},
    {"L", {5, 85, 140, 10}},
    {"V", {5, 85, 140, 10}},
    {"xy_resolution", {14, 170, 220, 12}},
    {"usvs_resolution", {16, 170, 220, 10}},
    {"uv_resolution", {16, 170, 220, 10}},
    {"ab_resolution", {16, 170, 220, 10}},
    {"HS_resolution", {16, 170, 220, 10}},
    {"us_min", {5, 0, 210, 12}},
    {"vs_min", {5, 0, 210, 12}},
    {"a_min", {5, 0, 210, 12}},
    {"b_min", {5, 0, 210, 12}},
    {"start_angle", {5, 0, 210, 10}},
    {"theta_resolution", {12, 155, 210, 10}},
    {"r_resolution", {12, 155, 210, 10}},
    {"z_resolution", {12, 155, 210, 10}},
};

RowPlace row_place(const ParameterRow& row)
{
    for (const KnownRowPlace& known : kRowPlaces)
        if (known.setting == row.first->name)
            return known.place;
    if (row.second)
        return {5, 0, 210, 12}; // as the coordinate ranges
    if (row.label.size() <= 2)
        return {5, 85, 140, 10}; // as "Y", "L*" and "V"
    return {16, 170, 220, 10}; // as the resolutions
}

constexpr int kToggleCaptionWidth = 10;
// The u'v' panel's "Wavelength" caption has always been a little wider.
constexpr std::string_view kWideWavelengthCaption = "uv";
constexpr int kWideCaptionWidth = 12;

QString qtext(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The system buttons' grid (ButtonPlace, settings/diagram_system.h).
constexpr int kButtonX = 30, kButtonY = 95;
constexpr int kButtonColumnStep = 100, kButtonRowStep = 30;

} // namespace

struct StartWindow::Private {
    Private(DiagramSettings& s, DiagramSettings& a) : settings(s), accepted(a) { }

    DiagramSettings& settings;
    DiagramSettings& accepted;
    QButtonGroup* selectionO = nullptr;
    QPushButton* ok = nullptr;

    // An entry of the panel: the setting it edits, and the field's name as
    // the panel shows it ("x,y resolution", "u* (first)").
    struct Entry {
        std::string_view setting;
        QLineEdit* edit;
        QString shown_name;
    };

    // The panel of the last "OK ?" and what its RUN reads.
    QWidget* panel = nullptr;
    std::vector<Entry> entries;
    QPointer<QLabel> problem_line; // why the last RUN stopped at an entry, in the panel area
    QButtonGroup* selection00 = nullptr;
    QButtonGroup* selectionG0 = nullptr;
    QPushButton* run = nullptr;
    bool run_accepted = false;
};

StartWindow::StartWindow(DiagramSettings& settings, DiagramSettings& accepted, QWidget* parent) :
    QWidget(parent, Qt::Window), d(std::make_unique<Private>(settings, accepted))
{
    setObjectName(QStringLiteral("start_window"));
    setWindowTitle(QStringLiteral("Virelle"));
    setWindowIcon(application_icon());
    resize(540, 540);
    move(50, 20); // the frame's corner, as window geometry strings mean it
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(QLatin1String(kBackground)));
    setPalette(pal);
    setAutoFillBackground(true);

    make_label(this, QStringLiteral("Virelle"), 140, 10, 26, times(18, true))
        ->setObjectName(QStringLiteral("Title_label"));
    make_label(this, QStringLiteral("Select System"), 20, 60, 12, times(14))
        ->setObjectName(QStringLiteral("radiobutton_label_O"));

    d->selectionO = new QButtonGroup(this);
    d->selectionO->setObjectName(QStringLiteral("selectionO"));
    for (const auto& sys : diagram_systems()) {
        const ButtonPlace place = button_place(sys);
        auto* radio = make_radio(this, d->selectionO, sys.code, qtext(sys.radio_text),
                                 kButtonX + place.column * kButtonColumnStep, kButtonY + place.row * kButtonRowStep);
        radio->setObjectName(QStringLiteral("type_buttonO%1").arg(sys.code));
    }
    if (QAbstractButton* chosen = d->selectionO->button(settings.System_No))
        chosen->setChecked(true);

    d->ok = make_push_button(this, QStringLiteral("OK ?"), 40, 190);
    d->ok->setObjectName(QStringLiteral("ok_button"));
    connect(d->ok, &QPushButton::clicked, this, &StartWindow::get_system);
}

StartWindow::~StartWindow() = default;

void StartWindow::get_system()
{
    const DiagramSystem* sys = find_system(d->selectionO->checkedId());
    if (!sys)
        return; // no system chosen: nothing to build
    d->settings.System_No = sys->code;
    d->settings.outfile = std::string(sys->output_name);

    // Clear the whole panel area, RUN included.
    delete d->panel;
    d->entries.clear();
    d->selection00 = d->selectionG0 = nullptr;
    d->run = nullptr;

    d->panel = new QWidget(this);
    d->panel->setObjectName(QStringLiteral("panel_area"));
    d->panel->setGeometry(0, kPanelTop, width(), height() - kPanelTop);
    QWidget* area = d->panel;

    auto add_entry = [&](const ParameterField& field, int x, int y, const QString& shown_name) {
        QLineEdit* e = make_entry(area, field.name, d->settings.*field.last, x, y);
        connect(e, &QLineEdit::returnPressed, this, &StartWindow::get_parameter);
        d->entries.push_back({field.name, e, shown_name});
    };
    const int row_height = entry_height();
    int y = kFirstRowY - kPanelTop;
    for (const ParameterRow* shown : sys->rows) {
        const ParameterRow& row = *shown;
        const RowPlace place = row_place(row);
        make_row_label(area, qtext(row.label) + QStringLiteral(" ="), kCaptionX, y, place.caption_width, row_height);
        if (row.second) {
            add_entry(*row.first, kPairLowX, y, qtext(row.label) + QStringLiteral(" (first)"));
            make_row_label(area, QStringLiteral(" ~ "), kPairTildeX, y, 3, row_height);
            add_entry(*row.second, kPairHighX, y, qtext(row.label) + QStringLiteral(" (last)"));
        } else {
            add_entry(*row.first, place.entry_x, y, qtext(row.label));
        }
        make_row_label(area, QString::fromStdString(range_hint(row)), place.hint_x, y, place.hint_width, row_height);
        y += kRowStep;
    }

    // A toggle row: its caption, then a fresh group set from the stored
    // switch, then "On" and "Off". The caption shares its line with their texts.
    auto add_toggle_row = [&](const QString& caption_text, int caption_width, const char* name, int on, int off,
                              int stored) {
        QLabel* caption = make_row_label(area, caption_text, kCaptionX, y, caption_width, row_height);
        auto* group = new QButtonGroup(area);
        group->setObjectName(QLatin1String(name));
        QRadioButton* on_button = make_radio(area, group, on, QStringLiteral("On"), kOnX, y);
        on_button->setObjectName(QStringLiteral("type_button%1").arg(on, 2, 10, QLatin1Char('0')));
        make_radio(area, group, off, QStringLiteral("Off"), kOffX, y)
            ->setObjectName(QStringLiteral("type_button%1").arg(off, 2, 10, QLatin1Char('0')));
        if (QAbstractButton* b = group->button(stored))
            b->setChecked(true);
        caption->resize(caption->width(), on_button->height());
        y += kRowStep;
        return group;
    };
    if (sys->wavelength_toggle)
        d->selection00 = add_toggle_row(QStringLiteral("Wavelength"),
                                        sys->alias == kWideWavelengthCaption ? kWideCaptionWidth : kToggleCaptionWidth,
                                        "selection00", WL_On, WL_Off, d->settings.WL);
    if (sys->grid_toggle)
        d->selectionG0 = add_toggle_row(QStringLiteral("Grid Line"), kToggleCaptionWidth, "selectionG0", GL_On, GL_Off,
                                        d->settings.GL);

    d->run = make_push_button(area, QStringLiteral("RUN"), kRunX, kRunY - kPanelTop);
    d->run->setObjectName(QStringLiteral("run_button"));
    connect(d->run, &QPushButton::clicked, this, &StartWindow::get_parameter);
    d->panel->show();
    // Ready for typing in the first entry: its remembered text selected, so
    // that what is typed replaces it (as Tab selects it in any entry).
    if (!d->entries.empty())
        select_entry(d->entries.front().edit);
}

void StartWindow::select_entry(QLineEdit* e)
{
    e->setFocus(Qt::OtherFocusReason);
    e->selectAll();
}

void StartWindow::show_problem(const QString& text)
{
    QWidget* area = d->panel;
    auto* line = new QLabel(area);
    line->setObjectName(QStringLiteral("entry_problem"));
    line->setTextFormat(Qt::PlainText); // the text quotes what the user typed
    line->setFont(times(12));
    line->setStyleSheet(colours(kProblemText, kBackground));
    line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // One line: a long pasted text is shortened in its middle, so that the
    // field's name and what is wrong stay in view; the whole text is the tooltip.
    const int x = kRunX, y = d->run->geometry().bottom() + 1 + kProblemGap;
    const int room = width() - x - kProblemRightMargin;
    const QString shown = line->fontMetrics().elidedText(text, Qt::ElideMiddle, room);
    line->setText(shown);
    if (shown != text)
        line->setToolTip(text);
    line->setGeometry(x, y, std::min(room, line->fontMetrics().horizontalAdvance(shown) + 2),
                      line->sizeHint().height());
    line->show();
    d->problem_line = line;
}

void StartWindow::get_parameter()
{
    const DiagramSystem* sys = find_system(d->settings.System_No);
    if (!sys || !d->panel)
        return;
    // What the last RUN said goes; this one says its own.
    delete d->problem_line.data();

    for (const ParameterField* field : fields_of(*sys)) {
        const auto found = std::find_if(d->entries.begin(), d->entries.end(),
                                        [&](const Private::Entry& e) { return e.setting == field->name; });
        if (found == d->entries.end()) // every field of the system has an entry in its panel
            return;
        QLineEdit* e = found->edit;
        const StoreOutcome stored = store_field(d->settings, *field, e->text().toStdString());
        if (!stored.ok) {
            std::cerr << "virelle: " << stored.error << std::endl;
            show_problem(found->shown_name + QStringLiteral(": ") + QString::fromStdString(stored.reason));
            select_entry(e);
            return;
        }
    }

    if (const auto breach = find_range_breach(*sys, d->settings)) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Out of Range"), QMessageBox::Ok,
                        this);
        box.setObjectName(QStringLiteral("range_error_box"));
        // Which field, and the rule it breaks, in the words of its row.
        box.setInformativeText(QString::fromStdString(breach->words));
        // The box takes its width from "Out of Range"; the rule keeps its one
        // line and widens the box instead of wrapping into a narrow column.
        if (auto* rule = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            rule->setWordWrap(false);
        box.exec();
        if (QLineEdit* e = entry(breach->field->name))
            select_entry(e);
        return;
    }

    if (sys->wavelength_toggle && d->selection00 && d->selection00->checkedId() != -1)
        d->settings.WL = d->selection00->checkedId();
    if (sys->grid_toggle && d->selectionG0 && d->selectionG0->checkedId() != -1)
        d->settings.GL = d->selectionG0->checkedId();
    copy_system_fields(sys->code, d->settings, d->accepted);
    d->run_accepted = true;
    close();
}

QPushButton* StartWindow::ok_button() const
{
    return d->ok;
}

QRadioButton* StartWindow::system_button(int code) const
{
    return qobject_cast<QRadioButton*>(d->selectionO->button(code));
}

QButtonGroup* StartWindow::system_group() const
{
    return d->selectionO;
}
QWidget* StartWindow::panel_area() const
{
    return d->panel;
}
QPushButton* StartWindow::run_button() const
{
    return d->run;
}
QLabel* StartWindow::problem_line() const
{
    return d->problem_line.data();
}

QLineEdit* StartWindow::entry(std::string_view setting) const
{
    for (const Private::Entry& e : d->entries)
        if (e.setting == setting)
            return e.edit;
    return nullptr;
}

QButtonGroup* StartWindow::wavelength_group() const
{
    return d->selection00;
}
QButtonGroup* StartWindow::grid_group() const
{
    return d->selectionG0;
}
bool StartWindow::run_accepted() const
{
    return d->run_accepted;
}

void run_start_window(DiagramSettings& settings, DiagramSettings& accepted, const StartWindowHook& on_created)
{
    QEventLoop loop;
    QPointer<StartWindow> window = new StartWindow(settings, accepted);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    StartWindow* shown = window.data();
    // While the user reads the form, the fonts of the figure to come load.
    after_first_paint(shown, [] { plot::prepare_figure_fonts(); });
    if (on_created)
        on_created(*shown);
    window->show();
    loop.exec();
    // Should anything else end the loop (an application quit), the window
    // still goes, so that the caller never finds it behind the next one.
    delete window.data();
}

} // namespace virelle
