#include "plot/painting_thread.h"

#include <atomic>
#include <dlfcn.h>

#include <QThread>
#include <QThreadPool>

namespace {

std::atomic<const QThread*> painting_thread{nullptr};

// Qt's own QThreadPool::contains(), next after the program in the search
// order: its answer for every thread but the painting one (a thread of the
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
    painting_thread.store(QThread::currentThread(), std::memory_order_relaxed);
    qt_contains(); // looked up now, not in the middle of a paint
}

} // namespace virelle::plot

// Qt Gui asks this before it hands work to the pool; see painting_thread.h.
bool QThreadPool::contains(const QThread* thread) const
{
    if (thread && thread == painting_thread.load(std::memory_order_relaxed))
        return true;
    const Contains qt = qt_contains();
    return qt && qt(this, thread);
}
