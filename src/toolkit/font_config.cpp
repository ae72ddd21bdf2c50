/*
 * Runs FcInit on a thread or inline; without fontconfig there is nothing to run or join.
 */
#include "toolkit/font_config.h"

#include "toolkit/processors.h"

#ifdef BREVANTO_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace toolkit {

FontConfigLoader::FontConfigLoader() {
#ifdef BREVANTO_HAVE_FONTCONFIG
    if (freeProcessors() > 0) {
        m_thread = std::thread([] { FcInit(); });
    } else {
        FcInit();
    }
#endif
}

FontConfigLoader::~FontConfigLoader() {
    // Destroying a joinable std::thread would terminate the program.
    wait();
}

void FontConfigLoader::wait() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

}  // namespace toolkit
