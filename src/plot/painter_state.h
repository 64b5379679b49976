#pragma once
// The painter's state saved for a scope and restored on leaving it, also
// when painting is cut short by an exception (no memory for a picture), so
// that the caller's painter is as it was and can draw a notice instead.

#include <exception>
#include <new>

#include <QPainter>

namespace virelle::plot {

class SavedPainterState {
public:
    explicit SavedPainterState(QPainter& painter) : painter_(painter), exceptions_(std::uncaught_exceptions())
    {
        painter_.save();
    }
    // Restoring may itself run out of memory: the PDF and SVG writers add it
    // to the file they hold in memory. Left normally, that goes on to the
    // caller like any other; left by an exception, the first one is the one
    // that tells (a second one leaving a destructor would end the program).
    ~SavedPainterState() noexcept(false)
    {
        if (std::uncaught_exceptions() == exceptions_) {
            painter_.restore();
            return;
        }
        try {
            painter_.restore();
        } catch (const std::bad_alloc&) {
        }
    }
    SavedPainterState(const SavedPainterState&) = delete;
    SavedPainterState& operator=(const SavedPainterState&) = delete;

private:
    QPainter& painter_;
    int exceptions_;
};

} // namespace virelle::plot
