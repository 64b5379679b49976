#pragma once
// Declaring a PDF written by Qt as sRGB (see pdf_colour.cpp).

#include <span>
#include <string>

#include <QByteArray>

namespace virelle::exporting {

// Rewrites pdf_bytes in place; false with error set when the file cannot be
// read or written (pdf_bytes then unchanged). Throws std::bad_alloc.
bool tag_pdf_as_srgb(QByteArray& pdf_bytes, std::span<const unsigned char> icc_v2, std::string& error);

} // namespace virelle::exporting
