#pragma once
// Command-line arguments as text without losing a byte. A file name need
// not be UTF-8 (an old Latin-1 folder, say); decoding it the usual way would
// replace its odd bytes and write the file under another name. Bytes that
// are not part of valid UTF-8 become the lone surrogates U+DC80 to U+DCFF,
// one each, which valid UTF-8 never holds, and turn back into the same bytes.

#include <string>

#include <QString>

namespace virelle {

QString argument_text(const std::string& bytes);
std::string argument_bytes(const QString& text);

} // namespace virelle
