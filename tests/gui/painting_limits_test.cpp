// The diagram window paints with no thread to spare: the program paints on
// its GUI thread alone (plot/painting_thread.h), never waiting for a thread
// that cannot be started. Each case runs in a child process, which confines
// itself and then paints the L*a*b* plane and the cylinder.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <memory>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include "app/diagram_window.h"
#include "gui/process_checks.h"
#include "app/figure_canvas.h"
#include "diagrams/builders.h"
#include "settings/diagram_settings.h"

using namespace virelle;

namespace {

constexpr uid_t kNobody = 65534;
// A paint that has not ended by then waits for something that never comes.
constexpr unsigned kPatienceS = 60;
// AddressSanitizer reserves terabytes: a limit on address space means nothing there.
constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

using virelle::testing::address_space;
using virelle::testing::colourful;

[[noreturn]] void fail(const char* why)
{
    std::fprintf(stderr, "%s\n", why);
    std::_Exit(1);
}

// This process no longer starts threads: as nobody, with no process to spare
// (the count is of the user's tasks, this process's included).
void no_process_to_spare()
{
    const rlimit one{1, 1};
    if (setrlimit(RLIMIT_NPROC, &one) != 0 || setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 ||
        setuid(kNobody) != 0)
        fail("cannot become nobody");
}

// This process no longer starts threads: a new thread's stack would take
// more address space than is left.
void no_room_for_a_stack()
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    const bool set =
        pthread_attr_setstacksize(&attr, std::size_t{1} << 30) == 0 && pthread_setattr_default_np(&attr) == 0;
    pthread_attr_destroy(&attr);
    rlimit r{};
    getrlimit(RLIMIT_AS, &r);
    r.rlim_cur = address_space() + (rlim_t{256} << 20);
    if (!set || setrlimit(RLIMIT_AS, &r) != 0)
        fail("cannot lower the address space");
}

// Runs in a child process and ends it: status 0 when both figures were
// painted, 1 with the reason if not; killed by SIGALRM if painting waits.
[[noreturn]] void paint_confined(void (*confine)())
{
    DiagramSettings s;
    s.theta_resolution = 180;
    const auto lab = std::make_shared<const DiagramFigure>(build_Lab_diagram(s));
    const auto cylinder = std::make_shared<const DiagramFigure>(build_HSV_cylinder(s));
    confine();
    alarm(kPatienceS);
    for (const auto& figure : {lab, cylinder}) {
        DiagramWindow w(s, figure);
        w.resize(1000, 900);
        w.show();
        QImage canvas(w.canvas()->size(), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::gray);
        w.canvas()->render(&canvas);
        if (w.canvas()->out_of_memory() || !colourful(canvas))
            fail("the figure was not painted");
        if (!colourful(w.grab().toImage()))
            fail("the window was not painted");
    }
    std::fprintf(stderr, "went as it should\n");
    std::_Exit(0);
}

} // namespace

TEST(PaintingLimitsDeathTest, TheWindowPaintsWithNoThreadToSpare)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (geteuid() == 0) {
        EXPECT_EXIT(paint_confined(no_process_to_spare), ::testing::ExitedWithCode(0), "went as it should")
            << "as nobody, no process to spare";
    }
    if (!kSanitized) {
        EXPECT_EXIT(paint_confined(no_room_for_a_stack), ::testing::ExitedWithCode(0), "went as it should")
            << "no room for a thread's stack";
    }
}
