#include "toolkit/font_config.h"

#ifdef BREVANTO_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace toolkit {

FontConfigLoader::FontConfigLoader() {
#ifdef BREVANTO_HAVE_FONTCONFIG
    m_thread = std::thread([] { FcInit(); });
#endif
}

FontConfigLoader::~FontConfigLoader() {
    wait();
}

void FontConfigLoader::wait() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

}  // namespace toolkit
