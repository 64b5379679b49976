#pragma once
// The one record of everything the user can set, with the defaults a run
// starts from. Plain data: readers and writers use the fields directly.

#include <cstdint>
#include <string>

namespace virelle {

// Integer parameters hold a saturated 64-bit value: an entry may carry a
// number of any length, whose exact digits live in the remembered text and
// whose saturated value the range test still refuses.
using IntParam = std::int64_t;

inline constexpr int WL_On = 7, WL_Off = 8;
inline constexpr int GL_On = 9, GL_Off = 10;

struct DiagramSettings {
    // clang-format off
    IntParam bright_Y = 100;            std::string bright_Y_last = "100";
    IntParam xy_resolution = 600;       std::string xy_resolution_last = "600";
    IntParam L = 50;                    std::string L_last = "50";
    IntParam us_min = -100;             std::string us_min_last = "-100";
    IntParam us_max = 100;              std::string us_max_last = "100";
    IntParam vs_min = -100;             std::string vs_min_last = "-100";
    IntParam vs_max = 100;              std::string vs_max_last = "100";
    IntParam usvs_resolution = 600;     std::string usvs_resolution_last = "600";
    IntParam uv_resolution = 600;       std::string uv_resolution_last = "600";
    IntParam a_min = -60;               std::string a_min_last = "-60";
    IntParam a_max = 60;                std::string a_max_last = "60";
    IntParam b_min = -60;               std::string b_min_last = "-60";
    IntParam b_max = 60;                std::string b_max_last = "60";
    IntParam ab_resolution = 600;       std::string ab_resolution_last = "600";
    double V = 1.0;                     std::string V_last = "1.0";
    IntParam HS_resolution = 600;       std::string HS_resolution_last = "600";
    double start_angle = 0.0;           std::string start_angle_last = "0";
    double end_angle = 1.6;             std::string end_angle_last = "1.6";
    IntParam theta_resolution = 72;     std::string theta_resolution_last = "72";
    IntParam r_resolution = 20;         std::string r_resolution_last = "20";
    IntParam z_resolution = 20;         std::string z_resolution_last = "20";
    // clang-format on

    int System_No = 1;
    int WL = WL_On;
    int GL = GL_On;
    std::string outfile = "Yxy_Diagram";
    int RetryFlag = 1;
};

} // namespace virelle
