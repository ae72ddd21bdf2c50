// The editor program's network output: the module that holds it (and needs Qt
// Network, with the libraries that library needs in turn) is loaded when the
// light first opens its output, not at the program's start.

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include "light/editor_light.h"

namespace light {

namespace {

using MakeOutput = FrameOutput* (*)(const LightSettings*, std::string*);

struct Module {
    MakeOutput make = nullptr;
    std::string error;  // why it could not be loaded
};

// Empty when the system does not say: the module is never looked for in the
// current folder, where anybody's file could stand.
std::string programFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return {};
    }
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/'));
}

// Beside the program in its build folder; where it is installed, in the library
// folder relative to the program's.
const Module& networkModule() {
    static const Module module = [] {
        Module found;
        const std::string folder = programFolder();
        if (folder.empty()) {
            found.error = "the program's own folder is unknown (/proc/self/exe)";
            return found;
        }
        for (const std::string& path : {folder + "/" BREVANTO_NETWORK_MODULE,
                                        folder + "/" BREVANTO_NETWORK_MODULE_INSTALLED}) {
            void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                const char* why = dlerror();
                found.error = why ? why : path + ": cannot be loaded";
                continue;
            }
            found.make = reinterpret_cast<MakeOutput>(dlsym(handle, "brevanto_network_output"));
            if (found.make) {
                return found;
            }
            found.error = path + ": not the light's network module";
        }
        return found;
    }();
    return module;
}

}  // namespace

std::unique_ptr<FrameOutput> makeNetworkOutput(const LightSettings& settings, std::string& error) {
    const Module& module = networkModule();
    if (!module.make) {
        error = "cannot load the network output: " + module.error;
        return nullptr;
    }
    return std::unique_ptr<FrameOutput>(module.make(&settings, &error));
}

}  // namespace light
