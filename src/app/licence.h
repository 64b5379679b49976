#pragma once
// The licence notice that ships beside the program and is printed at start.

#include <optional>
#include <string>

namespace virelle {

struct LicenceText {
    bool ok = false;
    std::string text; // the whole file, when ok
    std::string error; // names the file and the failure, when not ok
};

// The largest notice read; a longer file is refused as not being the notice.
inline constexpr long kMaxLicenceBytes = 1024 * 1024;

// The directory holding the program's own file, symbolic links resolved,
// with a trailing slash; nullopt (and the reason in error) when it cannot be
// found.
std::optional<std::string> program_directory(std::string* error = nullptr);

// Reads "LICENSE.txt" from the directory holding the program's own file
// (symbolic links resolved), whole, and checks that it is valid UTF-8.
LicenceText read_licence_beside_program();

// Same, for an explicit path (tests, and the function above). Only a regular
// file of at most kMaxLicenceBytes is read; anything else (a FIFO, a device,
// a directory) is refused at once, without waiting on it.
LicenceText read_licence_file(const std::string& path);

} // namespace virelle
