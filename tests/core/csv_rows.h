#pragma once
// Rows of a numeric data CSV with one header line, read the plain way so the
// tests compare the compiled-in tables against an independent reading.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace virelle::testing {

inline std::vector<std::vector<double>> read_numeric_csv(const char* path)
{
    std::vector<std::vector<double>> rows;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        std::vector<double> row;
        std::stringstream fields(line);
        std::string field;
        while (std::getline(fields, field, ','))
            row.push_back(std::strtod(field.c_str(), nullptr));
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace virelle::testing
