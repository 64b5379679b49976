#pragma once
// Requests drawn and their files written.

#include <memory>
#include <optional>

#include "render_cli/request.h"

class QGuiApplication;

namespace virelle::cli {

// Draws requests and writes their files. What painting needs (an application
// off screen: the platform, the fonts) is set up at the first request and
// kept for the others; each figure and its picture go with its request.
class FigureWriter {
public:
    explicit FigureWriter(char* program);
    ~FigureWriter();

    std::optional<Refusal> write(const Request& request);

private:
    void start();

    int qt_argc_ = 1; // QGuiApplication keeps a reference to it
    char* qt_argv_[2];
    std::unique_ptr<QGuiApplication> app_;
};

// A closed standard output or error would be taken by the next file opened,
// and a picture or a message would go into it: each is led to /dev/null
// instead, and a closed standard output is remembered to be refused.
void hold_standard_streams();

} // namespace virelle::cli
