#pragma once

namespace toolkit {

// How many processors this process may run on besides the one its GUI thread
// takes (those it is allowed, where the system says: taskset, cgroups); 0 on a
// single processor, where work on a second thread only takes turns with the
// first and makes the start no shorter.
int freeProcessors();

}  // namespace toolkit
