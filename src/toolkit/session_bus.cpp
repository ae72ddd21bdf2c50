/*
 * Opens the shared session bus connection on a background thread that the destructor waits for.
 */
#include "toolkit/session_bus.h"

#include "toolkit/processors.h"

#ifdef BREVANTO_HAVE_DBUS
#include <QDBusConnection>
#endif

namespace toolkit {

SessionBusAside::SessionBusAside() {
#ifdef BREVANTO_HAVE_DBUS
    if (freeProcessors() > 0) {
        m_thread = std::thread([] { QDBusConnection::sessionBus(); });
    }
#endif
}

SessionBusAside::~SessionBusAside() {
    // Destroying a still joinable std::thread would end the program.
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

}  // namespace toolkit
