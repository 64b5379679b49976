#include "form/start_window.h"

namespace virelle {

// Stand-in until the parameter window is built: every pass draws from the
// settings as they stand.
void run_start_window(DiagramSettings&, DiagramSettings&) {}

} // namespace virelle
