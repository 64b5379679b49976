#include "form/first_paint.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace virelle {

namespace {

// Waits for the widget's first paint event, then lets the event loop finish
// that paint (and hand it to the window system) before it calls.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* widget, std::function<void()> then) : QObject(widget), then_(std::move(then))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                if (then_)
                    then_();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> then_;
};

} // namespace

void after_first_paint(QWidget* widget, std::function<void()> then)
{
    if (widget)
        new FirstPaint(widget, std::move(then));
}

} // namespace virelle
