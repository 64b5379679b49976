#pragma once
// The licence notice that ships beside the program and is printed at start.

#include <string>

namespace virelle {

struct LicenceText {
    bool ok = false;
    std::string text; // the whole file, when ok
    std::string error; // names the file and the failure, when not ok
};

// Reads "LICENSE.txt" from the directory holding the program's own file
// (symbolic links resolved), whole, and checks that it is valid UTF-8.
LicenceText read_licence_beside_program();

// Same, for an explicit path (tests, and the function above).
LicenceText read_licence_file(const std::string& path);

} // namespace virelle
