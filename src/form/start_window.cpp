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

#include "form/push_button.h"
#include "settings/diagram_system.h"
#include "settings/field_reading.h"
#include "settings/range_rules.h"

namespace virelle {

namespace {

// Look of the window.
constexpr const char* kBackground = "#dafaee";
constexpr const char* kTextBlue = "#0738db";
constexpr const char* kEntryBackground = "#ffcccc";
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

// The rows of the six panels.
enum class RowKind { Single, Pair, Wavelength, Grid };

struct Row {
    RowKind kind;
    const char* caption; // UTF-8
    int caption_width;
    std::string_view entry = {}; // single entry, or the lower one of a pair
    std::string_view upper = {}; // upper entry of a pair
    int entry_x = 0; // single entries only
    const char* hint = nullptr; // UTF-8; none for toggle rows
    int hint_x = 0;
    int hint_width = 0;
};

struct PanelLayout {
    int system;
    std::vector<Row> rows; // first row at kFirstRowY, one kRowStep apart
};

const std::vector<PanelLayout>& panel_layouts()
{
    using K = RowKind;
    static const std::vector<PanelLayout> layouts = {
        {1,
         {{K::Single, "Y =", 5, "bright_Y", {}, 85, "( 0 ~ 100 )", 140, 10},
          {K::Single, "x,y resolution =", 14, "xy_resolution", {}, 170, "( 10 ~ 800 )", 220, 12},
          {K::Wavelength, "Wavelength", 10},
          {K::Grid, "Grid Line", 10}}},
        {2,
         {{K::Single, "L* =", 5, "L", {}, 85, "( 0 ~ 100 )", 140, 10},
          {K::Pair, "u* =", 5, "us_min", "us_max", 0, "( -120 ~ 120 )", 210, 12},
          {K::Pair, "v* =", 5, "vs_min", "vs_max", 0, "( -120 ~ 120 )", 210, 12},
          {K::Single, "u*, v* resolution =", 16, "usvs_resolution", {}, 170, "( 10 ~ 800 )", 220, 10},
          {K::Grid, "Grid Line", 10}}},
        {3,
         {{K::Single, "u', v' resolution =", 16, "uv_resolution", {}, 170, "( 10 ~ 800 )", 220, 10},
          {K::Wavelength, "Wavelength", 12},
          {K::Grid, "Grid Line", 10}}},
        {4,
         {{K::Single, "L* =", 5, "L", {}, 85, "( 0 ~ 100 )", 140, 10},
          {K::Pair, "a* =", 5, "a_min", "a_max", 0, "( -128 ~ 128 )", 210, 12},
          {K::Pair, "b* =", 5, "b_min", "b_max", 0, "( -128 ~ 128 )", 210, 12},
          {K::Single, "a*, b* resolution =", 16, "ab_resolution", {}, 170, "( 10 ~ 800 )", 220, 10},
          {K::Grid, "Grid Line", 10}}},
        {5,
         {{K::Single, "V =", 5, "V", {}, 85, "( 0 ~ 1.0 )", 140, 10},
          {K::Single, "H, S resolution =", 16, "HS_resolution", {}, 170, "( 10 ~ 800 )", 220, 10}}},
        {6,
         {{K::Pair, "H =", 5, "start_angle", "end_angle", 0, "( 0 ~ 2 ) \u03c0", 210, 10},
          {K::Single, "H resolution =", 12, "theta_resolution", {}, 155, "( 10 ~ 180 )", 210, 10},
          {K::Single, "S resolution =", 12, "r_resolution", {}, 155, "( 10 ~ 50 )", 210, 10},
          {K::Single, "V resolution =", 12, "z_resolution", {}, 155, "( 10 ~ 50 )", 210, 10}}},
    };
    return layouts;
}

const PanelLayout* find_layout(int system)
{
    for (const auto& p : panel_layouts())
        if (p.system == system)
            return &p;
    return nullptr;
}

const std::string& remembered_text(const DiagramSettings& s, std::string_view setting)
{
    static const std::string none;
    const ParameterField* f = find_parameter(setting);
    return f ? s.*f->last : none;
}

struct SystemButtonPlace {
    int x;
    int y;
};
constexpr SystemButtonPlace kSystemButtons[] = {{30, 95}, {130, 95}, {230, 95}, {330, 95}, {430, 95}, {430, 125}};

} // namespace

struct StartWindow::Private {
    Private(DiagramSettings& s, DiagramSettings& a) : settings(s), accepted(a) { }

    DiagramSettings& settings;
    DiagramSettings& accepted;
    QButtonGroup* selectionO = nullptr;
    QPushButton* ok = nullptr;

    // The panel of the last "OK ?" and what its RUN reads.
    QWidget* panel = nullptr;
    std::vector<std::pair<std::string_view, QLineEdit*>> entries;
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
        const auto& place = kSystemButtons[sys.code - 1];
        auto* radio = make_radio(
            this, d->selectionO, sys.code,
            QString::fromUtf8(sys.radio_text.data(), static_cast<qsizetype>(sys.radio_text.size())), place.x, place.y);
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
    const PanelLayout* layout = sys ? find_layout(sys->code) : nullptr;
    if (!layout)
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

    auto add_entry = [&](std::string_view setting, int x, int y) {
        QLineEdit* e = make_entry(area, setting, remembered_text(d->settings, setting), x, y);
        connect(e, &QLineEdit::returnPressed, this, &StartWindow::get_parameter);
        d->entries.emplace_back(setting, e);
    };
    auto add_toggles = [&](const char* name, int on, int off, int stored, int y) {
        auto* group = new QButtonGroup(area);
        group->setObjectName(QLatin1String(name));
        make_radio(area, group, on, QStringLiteral("On"), kOnX, y)
            ->setObjectName(QStringLiteral("type_button%1").arg(on, 2, 10, QLatin1Char('0')));
        make_radio(area, group, off, QStringLiteral("Off"), kOffX, y)
            ->setObjectName(QStringLiteral("type_button%1").arg(off, 2, 10, QLatin1Char('0')));
        if (QAbstractButton* b = group->button(stored))
            b->setChecked(true);
        return group;
    };

    const int row_height = entry_height();
    int y = kFirstRowY - kPanelTop;
    for (const Row& row : layout->rows) {
        QLabel* caption =
            make_row_label(area, QString::fromUtf8(row.caption), kCaptionX, y, row.caption_width, row_height);
        // A toggle row's caption shares its line with the On/Off texts.
        auto match_toggles = [caption](QButtonGroup* group) {
            caption->resize(caption->width(), group->buttons().front()->height());
        };
        switch (row.kind) {
        case RowKind::Single: add_entry(row.entry, row.entry_x, y); break;
        case RowKind::Pair:
            add_entry(row.entry, kPairLowX, y);
            make_row_label(area, QStringLiteral(" ~ "), kPairTildeX, y, 3, row_height);
            add_entry(row.upper, kPairHighX, y);
            break;
        case RowKind::Wavelength:
            d->selection00 = add_toggles("selection00", WL_On, WL_Off, d->settings.WL, y);
            match_toggles(d->selection00);
            break;
        case RowKind::Grid:
            d->selectionG0 = add_toggles("selectionG0", GL_On, GL_Off, d->settings.GL, y);
            match_toggles(d->selectionG0);
            break;
        }
        if (row.hint)
            make_row_label(area, QString::fromUtf8(row.hint), row.hint_x, y, row.hint_width, row_height);
        y += kRowStep;
    }

    d->run = make_push_button(area, QStringLiteral("RUN"), kRunX, kRunY - kPanelTop);
    d->run->setObjectName(QStringLiteral("run_button"));
    connect(d->run, &QPushButton::clicked, this, &StartWindow::get_parameter);
    d->panel->show();
}

void StartWindow::get_parameter()
{
    const DiagramSystem* sys = find_system(d->settings.System_No);
    if (!sys || !d->panel)
        return;

    for (std::string_view setting : sys->fields) {
        QLineEdit* e = entry(setting);
        if (!e) // every field of the system has an entry in its panel
            return;
        const StoreOutcome stored = store_field(d->settings, setting, e->text().toStdString());
        if (!stored.ok) {
            std::cerr << "virelle: " << stored.error << std::endl;
            return;
        }
    }

    if (!passes_range_rule(sys->code, d->settings)) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Out of Range"), QMessageBox::Ok,
                        this);
        box.setObjectName(QStringLiteral("range_error_box"));
        box.exec();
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

QLineEdit* StartWindow::entry(std::string_view setting) const
{
    for (const auto& [name, e] : d->entries)
        if (name == setting)
            return e;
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

void run_start_window(DiagramSettings& settings, DiagramSettings& accepted)
{
    QEventLoop loop;
    QPointer<StartWindow> window = new StartWindow(settings, accepted);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    loop.exec();
    // Should anything else end the loop (an application quit), the window
    // still goes, so that the caller never finds it behind the next one.
    delete window.data();
}

} // namespace virelle
