#pragma once

#include <thread>

namespace toolkit {

// Where fonts come from fontconfig, reading its configuration (parsing its XML
// files and caches) is the largest single part of the editor's start, and needs
// no display: it runs on a thread of its own from construction, while the
// application connects to the display, and wait() returns once it is done; on
// a single processor, where the two would only take turns, it is read in the
// constructor instead. Qt finds the configuration read when it first needs a
// font. Elsewhere nothing happens.
class FontConfigLoader {
public:
    FontConfigLoader();
    ~FontConfigLoader();
    FontConfigLoader(const FontConfigLoader&) = delete;
    FontConfigLoader& operator=(const FontConfigLoader&) = delete;

    // Before anything asks for a font: two first readings at once would both
    // do the whole work.
    void wait();

private:
    std::thread m_thread;
};

}  // namespace toolkit
