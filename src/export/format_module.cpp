#include "export/format_module.h"

#include <dlfcn.h>
#include <link.h>
#include <memory>
#include <sys/stat.h>

namespace virelle::exporting {

namespace {

struct Loaded {
    const FormatModule* module = nullptr;
    std::string error;
};

// The library by the program's own search path: its run path ($ORIGIN for
// the programs, the build's directory for the tests), LD_LIBRARY_PATH and
// the system's directories, each tried by its full name. Not dlopen by bare
// name, which takes the run path of whatever called it: a wrapper around
// dlopen (as the sanitizers have) would hide the program's.
void* open_library(const char* name, std::string& error)
{
    if (void* self = dlopen(nullptr, RTLD_LAZY)) {
        Dl_serinfo size{};
        if (dlinfo(self, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
            const std::unique_ptr<Dl_serinfo, void (*)(void*)> paths(
                static_cast<Dl_serinfo*>(::operator new(size.dls_size)), [](void* p) { ::operator delete(p); });
            *paths = size;
            if (dlinfo(self, RTLD_DI_SERINFO, paths.get()) == 0)
                for (unsigned i = 0; i < paths->dls_cnt; ++i) {
                    const std::string path = std::string(paths->dls_serpath[i].dls_name) + "/" + name;
                    struct stat st { };
                    if (::stat(path.c_str(), &st) != 0)
                        continue;
                    if (void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
                        return library;
                    // There, but it would not load: that is the reason to give.
                    const char* e = dlerror();
                    error = e ? e : path + " would not load";
                    return nullptr;
                }
        }
    }
    error = std::string(name) + ": not found beside the program or on the library path";
    return nullptr;
}

Loaded load()
{
    Loaded r;
    std::string why;
    void* library = open_library(VIRELLE_FORMATS_MODULE, why);
    if (!library) {
        r.error = VIRELLE_FORMATS_MODULE " could not be loaded: " + why;
        return r;
    }
    using Entry = const FormatModule* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(library, "virelle_format_module"));
    const FormatModule* module = entry ? entry() : nullptr;
    if (!module || module->abi != kFormatModuleAbi) {
        r.error = VIRELLE_FORMATS_MODULE " is of another build of the program";
        return r;
    }
    r.module = module;
    return r;
}

} // namespace

const FormatModule* format_module(std::string& why)
{
    static const Loaded loaded = load();
    if (!loaded.module)
        why = loaded.error;
    return loaded.module;
}

} // namespace virelle::exporting
