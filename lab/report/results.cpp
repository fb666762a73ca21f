#include "lab/report/results.h"

#include <algorithm>

namespace lab {

bool LabResults::AllCorrect() const
{
    return std::none_of(kernels.begin(), kernels.end(),
                        [](const KernelResult& k) {
                            return k.status == KernelResult::Status::wrong || k.status == KernelResult::Status::crashed ||
                                   k.status == KernelResult::Status::hung;
                        });
}

}  // namespace lab
