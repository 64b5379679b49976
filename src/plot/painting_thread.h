#pragma once
// Painting on one thread, never waiting for Qt's thread pool.
//
// Qt 6.4's raster engine hands a blend of 96 spans or more (a translucent
// pane, a thick stroke, most fills of the cylinder and of the overlays) to
// QThreadPool::globalInstance() in pieces and waits on a semaphore until every
// piece has run; image conversions and smooth scaling do the same. It runs the
// work in place only when the painting thread is one of that pool's own
// (QThreadPool::contains(QThread::currentThread())). When the pool cannot
// start a thread (a limit on processes or on address space) the pieces are
// never run and painting waits forever; where it can, each large fill costs
// two hand-overs between threads, slower here than the fill itself.
//
// So the programs answer that question themselves: QThreadPool::contains() is
// defined in painting_thread.cpp, where a thread that called
// paint_on_this_thread() counts as one of the pool's when it asks for itself,
// and every other thread gets Qt's own answer. Qt Gui calls it from another library, so the
// program's definition is the one it finds; nothing else in Qt calls it. The
// work is the same functions over the same spans, so the pixels are the same.
// No thread is started for painting at all.

class QThread;

namespace virelle::plot {

// From now on the calling thread paints without handing work to Qt's thread
// pool. Call it in main, on the thread that paints (the GUI thread), and on
// any other thread that paints; the definition above comes into a program
// with this call.
void paint_on_this_thread();

} // namespace virelle::plot
