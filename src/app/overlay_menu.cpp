/*
 * Builds the checkable entries of a figure's context menu and ties each one to a field of a
 * FigureOptions that the caller owns. Choosing an entry runs its triggered handler, which writes
 * the field and then reports the change, so the options hold the choices and the check marks are a
 * copy set from them. OverlayMenu adds its own groups, lets free functions add the gamut and theme
 * entries, and finally installs an event filter that keeps the menu open while entries are
 * toggled. Sample points are loaded through two replaceable runners, one for the file dialog and
 * one for the refusal box.
 */
#include "app/overlay_menu.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QActionGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>

#include "colour/illuminants.h"
#include "colour/rgb_gamuts.h"
#include "diagrams/overlays.h"
#include "diagrams/points_file.h"
#include "diagrams/system_registry.h"
#include "settings/printable_text.h"

namespace virelle {

namespace {

QString text_of(std::string_view s)
{
    // The length is passed along because a string_view need not end in a zero byte.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A name in or out of a list of names, kept in the table's order so that
// the figure does not depend on the order of the clicks.
template <typename Table>
void choose(std::vector<std::string>& names, const Table& table, std::string_view name, bool on)
{
    // The name leaves the list in both cases, so switching off ends here and keeps the order of
    // the others.
    std::erase(names, std::string(name));
    if (!on)
        return;
    std::vector<std::string> ordered;
    // Walking the table instead of the list gives the table's order and adds each row at most
    // once. With a table of a, b, c and the list {c, a}, switching b on gives {a, b, c}. A listed
    // name that the table lacks is dropped at this step.
    for (const auto& row : table)
        if (row.name == name || std::find(names.begin(), names.end(), row.name) != names.end())
            ordered.emplace_back(row.name);
    names = std::move(ordered);
}

bool chosen(const std::vector<std::string>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Toggles a menu's checkable entries in place: a click (or Space, Return,
// Enter) on one changes it and leaves the menu open, where Qt's menus close
// at every choice; the figure is drawn again beneath it at once.
class ToggleInPlace : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A filter can be installed on any QObject; what is not a menu keeps its normal handling.
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // As Qt's menus do, only a press in this menu makes its release
            // a choice (not the release of the right click that opened it).
            pressed_in_ = menu;
            return false;
        case QEvent::MouseButtonRelease: {
            // Read before it is cleared: this release uses up the press whether or not it toggles
            // something, so a later release cannot pair with an old press.
            const bool pressed_here = pressed_in_ == menu;
            pressed_in_ = nullptr;
            QAction* a = menu->actionAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            // True swallows the release, so QMenu never sees it and does not close. False hands it
            // on, for instance when the press was in the parent menu and the release is in a
            // submenu, or when the entry under the pointer is not the highlighted one.
            return pressed_here && a == menu->activeAction() && toggle(a);
        }
        case QEvent::KeyPress:
            switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Space:
            case Qt::Key_Return:
            case Qt::Key_Enter:
            // The keys act on the highlighted entry; with none highlighted, toggle gets null and
            // the key goes on to QMenu.
            case Qt::Key_Select: return toggle(menu->activeAction());
            default: return false;
            }
        default: return false;
        }
    }

private:
    static bool toggle(QAction* a)
    {
        // What is refused here keeps QMenu's own behaviour: a submenu's title still opens it, and
        // a plain command such as loading points still closes the menu.
        if (!a || !a->isCheckable() || !a->isEnabled() || a->isSeparator() || a->menu())
            return false;
        // trigger() flips the check mark and emits triggered just as an ordinary choice does, so
        // the connected handlers need no special case.
        a->trigger();
        return true;
    }

    // A QPointer turns null when its menu is destroyed, so a stale address is never compared with
    // a newer menu.
    QPointer<QMenu> pressed_in_;
};

} // namespace

void keep_open_when_toggled(QMenu& menu)
{
    // The filter is a child of the menu and is deleted with it. One instance serves the menu and
    // its submenus, so pressed_in_ can tell in which of them a press began.
    auto* filter = new ToggleInPlace(&menu);
    menu.installEventFilter(filter);
    for (QMenu* submenu : menu.findChildren<QMenu*>())
        submenu->installEventFilter(filter);
}

FigureMenuEntries figure_menu_entries(const SystemEntry& system)
{
    // The values fill FigureMenuEntries by position and must stay in the order of its fields; all
    // four are bool, so a swap would still compile.
    return {takes(system, SystemOption::Overlays), takes(system, SystemOption::Observer),
            takes(system, SystemOption::GamutBoundary), takes(system, SystemOption::OutOfGamut)};
}

OverlayMenu::OverlayMenu(FigureOptions& options, FigureMenuEntries entries, double points_luminance, QWidget* parent) :
    QMenu(parent), options_(options), points_luminance_(points_luminance)
{
    // The default runner gives an empty path for a cancelled dialog and also for an accepted one
    // without a file; load_points stops on both.
    points_dialog_runner_ = [](QFileDialog& dialog) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().front();
    };
    message_box_runner_ = [](QMessageBox& box) { box.exec(); };

    if (entries.overlays)
        add_overlay_entries();
    if (entries.observer)
        add_observer_entries();
    add_gamut_entries(*this, options_, entries.gamut_boundary, entries.out_of_gamut, [this] { emit changed(); });
    dark_theme_ = add_theme_entry(*this, options_, [this] { emit changed(); });
    // Must follow add_theme_entry, because show_choices uses dark_theme_ without a null check. It
    // sets the marks that add_toggle left unchecked.
    show_choices();
    // Comes last, since the filter reaches just the submenus that exist by now.
    keep_open_when_toggled(*this);
}

void OverlayMenu::add_overlay_entries()
{
    addSection(QStringLiteral("RGB gamuts"));
    for (const RgbGamut& g : rgb_gamuts()) {
        // The handler captures this string of its own, so it does not depend on the loop variable.
        const std::string name(g.name);
        add_toggle(this, text_of(g.legend), QStringLiteral("gamut:") + text_of(g.name),
                   [this, name](bool on) { choose(options_.overlays.gamuts, rgb_gamuts(), name, on); });
    }
    addSeparator();
    QMenu* whites = addMenu(QStringLiteral("White points"));
    for (const StandardIlluminant& i : standard_illuminants()) {
        const std::string name(i.name);
        add_toggle(whites, text_of(i.name), QStringLiteral("white-point:") + text_of(i.name),
                   [this, name](bool on) { choose(options_.overlays.white_points, standard_illuminants(), name, on); });
    }
    add_toggle(this, QStringLiteral("Planckian locus"), QStringLiteral("planckian"),
               [this](bool on) { options_.overlays.planckian = on; });
    add_toggle(this, QString::fromUtf8(kMacAdamLegend), QStringLiteral("macadam"),
               [this](bool on) { options_.overlays.macadam = on; });
    addSeparator();
    QAction* load = addAction(QStringLiteral("Load sample points\u2026"), this, &OverlayMenu::load_points);
    load->setObjectName(QStringLiteral("load-points"));
    // Kept as a member because show_choices enables it and rewrites its text; it stays null in a
    // menu without the overlay group.
    clear_points_ = addAction(QStringLiteral("Clear sample points"), this, &OverlayMenu::clear_points);
    clear_points_->setObjectName(QStringLiteral("clear-points"));
    addSeparator();
}

void OverlayMenu::add_observer_entries()
{
    // One of two, as radio entries: the spectral locus, the Planckian locus
    // and the white points all follow it.
    QMenu* observer = addMenu(QStringLiteral("Observer"));
    // A QActionGroup is exclusive by default, so checking one entry unchecks the other.
    auto* group = new QActionGroup(observer);
    const auto add_observer = [&](Observer o, const QString& name) {
        QAction* a = add_toggle(observer, text_of(observer_name(o)), name, [this, o](bool on) {
            if (on)
                options_.observer = o;
        });
        group->addAction(a);
        return a;
    };
    observer_2_ = add_observer(Observer::CIE1931_2, QStringLiteral("observer:1931"));
    observer_10_ = add_observer(Observer::CIE1964_10, QStringLiteral("observer:1964"));
}

OverlayMenu::~OverlayMenu() = default;

// Makes a checkable entry whose handler first stores the new state through `set` and then emits
// changed, so that listeners read options that are already up to date. `menu` may be this menu or
// one of its submenus.
QAction* OverlayMenu::add_toggle(QMenu* menu, const QString& text, const QString& name, std::function<void(bool)> set)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    a->setCheckable(true);
    // Triggered only: setting the check marks from the options changes nothing.
    connect(a, &QAction::triggered, this, [this, set = std::move(set)](bool on) {
        set(on);
        emit changed();
    });
    return a;
}

QAction* OverlayMenu::entry(const QString& name) const
{
    // findChild searches recursively, so this also reaches entries in submenus, such as
    // "white-point:D65" under "White points"; an unknown name gives null.
    return findChild<QAction*>(name);
}

// Copies the options into the menu, never the other way. Entries that are not found are skipped,
// since a menu without the overlay group has none of them.
void OverlayMenu::show_choices()
{
    for (const RgbGamut& g : rgb_gamuts())
        if (QAction* a = entry(QStringLiteral("gamut:") + text_of(g.name)))
            a->setChecked(chosen(options_.overlays.gamuts, g.name));
    for (const StandardIlluminant& i : standard_illuminants())
        if (QAction* a = entry(QStringLiteral("white-point:") + text_of(i.name)))
            a->setChecked(chosen(options_.overlays.white_points, i.name));
    // add_observer_entries sets both pointers together; they stay null when the system takes no
    // observer.
    if (observer_2_ && observer_10_) {
        observer_2_->setChecked(options_.observer == Observer::CIE1931_2);
        observer_10_->setChecked(options_.observer == Observer::CIE1964_10);
    }
    dark_theme_->setChecked(options_.theme == Theme::Dark);
    if (QAction* a = entry(QStringLiteral("planckian")))
        a->setChecked(options_.overlays.planckian);
    if (QAction* a = entry(QStringLiteral("macadam")))
        a->setChecked(options_.overlays.macadam);
    if (!clear_points_)
        return;
    const auto& points = options_.overlays.points;
    clear_points_->setEnabled(points != nullptr);
    clear_points_->setText(
        points ? QStringLiteral("Clear sample points (%1)").arg(QString::fromStdString(printable(points->source)))
               : QStringLiteral("Clear sample points"));
}

void OverlayMenu::load_points()
{
    QFileDialog dialog(parentWidget(), QStringLiteral("Load Sample Points"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("CSV files (*.csv *.txt)"), QStringLiteral("All files (*)")});
    const QString path = points_dialog_runner_(dialog);
    if (path.isEmpty())
        return;
    // The path is handed over as UTF-16, which std::filesystem converts to the system's own
    // encoding.
    PointsFileResult read = read_points_file(std::filesystem::path(path.toStdU16String()), points_luminance_);
    const QString name = QFileInfo(path).fileName();
    if (read.error) {
        // The whole file is refused; what was shown stays.
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Sample points"),
                        QStringLiteral("%1 cannot be used.").arg(QString::fromStdString(printable(name.toStdString()))),
                        QMessageBox::Ok, parentWidget());
        box.setInformativeText(QString::fromStdString(printable(read.error->message)));
        message_box_runner_(box);
        return;
    }
    // A new set replaces the old one instead of changing it, so whoever still shares the previous
    // pointer keeps its points unaltered.
    options_.overlays.points =
        std::make_shared<const SamplePointSet>(SamplePointSet{name.toStdString(), std::move(read.points)});
    // The clear entry is updated before changed goes out, so it already names the new file when
    // listeners run.
    show_choices();
    emit changed();
}

void OverlayMenu::clear_points()
{
    // Without points nothing in the figure would differ, so changed is not emitted.
    if (!options_.overlays.points)
        return;
    options_.overlays.points.reset();
    show_choices();
    emit changed();
}

// Both handlers capture `options` by reference, so it must outlive the menu; the connections end
// when the entry or the menu is destroyed.
QAction* add_theme_entry(QMenu& menu, FigureOptions& options, std::function<void()> changed)
{
    QAction* a = menu.addAction(QStringLiteral("Dark theme"));
    a->setObjectName(QStringLiteral("dark-theme"));
    a->setCheckable(true);
    a->setChecked(options.theme == Theme::Dark);
    // The options last for the run and may change elsewhere (another pass).
    QObject::connect(&menu, &QMenu::aboutToShow, a, [a, &options] { a->setChecked(options.theme == Theme::Dark); });
    QObject::connect(a, &QAction::triggered, &menu, [&options, changed = std::move(changed)](bool on) {
        options.theme = on ? Theme::Dark : Theme::Light;
        changed();
    });
    return a;
}

void add_gamut_entries(QMenu& menu, FigureOptions& options, bool boundary, bool out_of_gamut,
                       std::function<void()> changed)
{
    // The options last for the run and may change elsewhere (another pass):
    // the marks are set from them each time the menu shows.
    std::vector<std::function<void()>> show_marks;
    // No mark is set while the entries are built; each adds a function to show_marks that sets its
    // own later.
    if (boundary) {
        QAction* a = menu.addAction(QStringLiteral("sRGB gamut boundary"));
        a->setObjectName(QStringLiteral("gamut-boundary"));
        a->setCheckable(true);
        QObject::connect(a, &QAction::triggered, &menu, [&options, changed](bool on) {
            options.gamut_boundary = on;
            changed();
        });
        show_marks.emplace_back([a, &options] { a->setChecked(options.gamut_boundary); });
    }
    if (out_of_gamut) {
        QMenu* submenu = menu.addMenu(QStringLiteral("Out of gamut"));
        submenu->setObjectName(QStringLiteral("out-of-gamut"));
        auto* group = new QActionGroup(submenu);
        struct Choice {
            OutOfGamut value;
            const char* text;
            const char* name;
        };
        for (const Choice& c : {Choice{OutOfGamut::Clip, "Clip", "out-of-gamut:clip"},
                                Choice{OutOfGamut::Grey, "Grey", "out-of-gamut:grey"},
                                Choice{OutOfGamut::White, "White", "out-of-gamut:white"}}) {
            QAction* a = submenu->addAction(QString::fromLatin1(c.text));
            a->setObjectName(QString::fromLatin1(c.name));
            a->setCheckable(true);
            group->addAction(a);
            // The handlers outlive the loop's list that c refers to, so they capture a copy of the
            // value.
            const OutOfGamut value = c.value;
            QObject::connect(a, &QAction::triggered, &menu, [&options, changed, value](bool on) {
                // Choosing the entry that is already checked in an exclusive group triggers it
                // again with `on` true; the comparison keeps that from drawing the same figure
                // again.
                if (!on || options.out_of_gamut == value)
                    return;
                options.out_of_gamut = value;
                changed();
            });
            show_marks.emplace_back([a, &options, value] { a->setChecked(options.out_of_gamut == value); });
        }
    }
    // The list is captured by copy because the connection lasts beyond this call; the actions it
    // points to belong to the menu or its submenu.
    const auto show_all = [show_marks] {
        for (const auto& show : show_marks)
            show();
    };
    show_all();
    // With neither group asked for there are no marks to refresh, so no connection is made.
    if (!show_marks.empty())
        QObject::connect(&menu, &QMenu::aboutToShow, &menu, show_all);
}

} // namespace virelle
