#pragma once

#include <thread>

namespace toolkit {

// Qt connects to the desktop's session bus when a view first asks whether
// accessibility is active (the bridge to screen readers), in the editor while
// its table is made, and waits for it; where the desktop gives no bus
// address, the connection first tries to start a bus (dbus-launch), a fork of
// the whole process. Made once the application exists, this opens that
// connection on a thread of its own, where a processor is free for it, while
// the window is built; the window then finds it open. Elsewhere nothing
// happens. Ends before the application does.
class SessionBusAside {
public:
    SessionBusAside();
    ~SessionBusAside();
    SessionBusAside(const SessionBusAside&) = delete;
    SessionBusAside& operator=(const SessionBusAside&) = delete;

private:
    std::thread m_thread;
};

}  // namespace toolkit
