#include "plot/painting_thread.h"

#include <dlfcn.h>

#include <QThread>
#include <QThreadPool>

namespace {

// Set on each thread that called paint_on_this_thread().
thread_local bool paints_here = false;

// Qt's own QThreadPool::contains(), next after the program in the search
// order: its answer for every thread but the painting ones (a thread of the
// pool must go on running nested work in place).
using Contains = bool (*)(const QThreadPool*, const QThread*);

Contains qt_contains()
{
    static const Contains found = [] {
        constexpr const char* kName = "_ZNK11QThreadPool8containsEPK7QThread";
        void* symbol = dlvsym(RTLD_NEXT, kName, "Qt_6");
        if (!symbol)
            symbol = dlsym(RTLD_NEXT, kName);
        return reinterpret_cast<Contains>(symbol);
    }();
    return found;
}

} // namespace

namespace virelle::plot {

void paint_on_this_thread()
{
    paints_here = true;
    qt_contains(); // looked up now, not in the middle of a paint
}

} // namespace virelle::plot

// Qt Gui asks this before it hands work to the pool; see painting_thread.h.
bool QThreadPool::contains(const QThread* thread) const
{
    if (paints_here && thread && thread == QThread::currentThread())
        return true;
    const Contains qt = qt_contains();
    return qt && qt(this, thread);
}
