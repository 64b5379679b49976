#include "app/timing_probe.h"

#include <chrono>
#include <cstdio>

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace virelle::timing {

namespace {

enum class Mode { Off, Marks, Drive };

Mode g_mode = Mode::Off;
std::chrono::steady_clock::time_point g_start;

// Waits for the widget's first paint event, then lets the event loop finish
// that paint (and hand it to the window system) before it reports.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* widget, const char* what, std::function<void()> then) :
        QObject(widget), what_(what), then_(std::move(then))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                mark(what_);
                if (then_)
                    then_();
                deleteLater();
            });
        }
        return false;
    }

private:
    const char* what_;
    std::function<void()> then_;
};

} // namespace

void start()
{
    g_start = std::chrono::steady_clock::now();
    const QByteArray v = qgetenv("VIRELLE_TIMING");
    if (v.isEmpty() || v == "0")
        return;
    g_mode = v == "run" ? Mode::Drive : Mode::Marks;
    mark("main");
}

bool enabled()
{
    return g_mode != Mode::Off;
}

bool drives_itself()
{
    return g_mode == Mode::Drive;
}

void mark(const char* what)
{
    if (!enabled())
        return;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_start).count();
    const double epoch = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::fprintf(stderr, "virelle-timing: %s %.3f %.6f\n", what, ms, epoch);
    std::fflush(stderr);
}

void after_first_paint(QWidget* widget, const char* what, std::function<void()> then)
{
    if (enabled() && widget)
        new FirstPaint(widget, what, std::move(then));
}

} // namespace virelle::timing
