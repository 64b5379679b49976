#pragma once
// Choices that last for one run of the program and no longer (nothing is
// kept between runs): owned by the retry loop and handed to the windows of
// every pass, which are made anew each time.

#include <QString>

namespace virelle {

struct RunChoices {
    // The folder of the last successful save; the save dialog opens there.
    // Empty until then: the first dialog opens where the platform puts it.
    QString save_folder;
};

} // namespace virelle
