#pragma once
// Plain colour values; one row of an array each. All doubles.

namespace virelle {

struct XYZ {
    double X = 0, Y = 0, Z = 0;
};
struct xyChroma {
    double x = 0, y = 0;
}; // CIE 1931 xy
struct uvChroma {
    double u = 0, v = 0;
}; // CIE 1976 u'v'
struct uv1960 {
    double u = 0, v = 0;
}; // CIE 1960 UCS u, v (u = u', v = 2v'/3): the plane of CCT and Duv
struct xyY {
    double x = 0, y = 0, Y = 0;
};
struct uvY {
    double u = 0, v = 0, Y = 0;
}; // u', v', Y
struct Luv {
    double L = 0, u = 0, v = 0;
}; // L*, u*, v*
struct Lab {
    double L = 0, a = 0, b = 0;
}; // L*, a*, b*
struct HSV {
    double h = 0, s = 0, v = 0;
}; // h as a fraction of the circle

// Display sRGB (encoded), or RGB from HSV; 0..1 per channel nominally.
struct RGB {
    double r = 0, g = 0, b = 0;
    friend bool operator==(const RGB&, const RGB&) = default;
};

} // namespace virelle
