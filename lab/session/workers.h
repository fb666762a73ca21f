#pragma once
// What each worker process of a run is asked (workers.cpp runs them): its
// share of the rounds, and the learner's routines still worth handing it.

#include <vector>

#include "lab/report/results.h"
#include "lab/session/engine.h"
#include "lab/session/user_kernels.h"

namespace lab {

// The rounds of each worker: `total` shared out as evenly as it goes, the
// first ones taking what is left over (24 over 5: 5 5 5 5 4); never a worker
// of no rounds, so that fewer rounds than processes make fewer workers.
std::vector<int> ShareRounds(int total, int processes);

// A learner's routine that crashed or hung in a worker crashes or hangs in
// the next too, after the wait for it: it is left out of `asked` (its
// library and its name among the kernels) once `part` says so.
void LeaveOutFailedRoutines(LabOptions& asked, const LabResults& part, const std::vector<UserKernel>& user);

}  // namespace lab
