#pragma once
// Command-line arguments as QStrings without losing a byte: bytes that are
// not UTF-8 travel as lone surrogates (U+DC80 + byte) and come back as the
// same bytes, so that a message can show exactly what was given.

#include <string>

#include <QString>
#include <QStringList>

namespace virelle::cli {

QString argument_text(const char* argument);
QStringList argument_texts(int argc, char** argv);

// The bytes that argument_text() was given (UTF-8 for everything else).
std::string argument_bytes(const QString& text);

} // namespace virelle::cli
