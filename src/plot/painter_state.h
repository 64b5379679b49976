#pragma once
// The painter's state saved for a scope and restored on leaving it, also
// when painting is cut short by an exception (no memory for a picture), so
// that the caller's painter is as it was and can draw a notice instead.

#include <QPainter>

namespace virelle::plot {

class SavedPainterState {
public:
    explicit SavedPainterState(QPainter& painter) : painter_(painter) { painter_.save(); }
    ~SavedPainterState() { painter_.restore(); }
    SavedPainterState(const SavedPainterState&) = delete;
    SavedPainterState& operator=(const SavedPainterState&) = delete;

private:
    QPainter& painter_;
};

} // namespace virelle::plot
