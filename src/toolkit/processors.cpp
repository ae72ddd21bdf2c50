/*
 * Counts the processors open to the caller and leaves one out.
 */
#include "toolkit/processors.h"

#include <QThread>

#ifdef __linux__
#include <sched.h>
#endif

namespace toolkit {

int freeProcessors() {
    int processors = 0;
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        processors = CPU_COUNT(&allowed);
    }
#endif
    // Reached with 0 off Linux or when the affinity call fails.
    if (processors <= 0) {
        processors = QThread::idealThreadCount();
    }
    return processors > 1 ? processors - 1 : 0;
}

}  // namespace toolkit
