/*
 * Puts kinds and statuses into words for display, and judges a whole run by its kernels' statuses.
 */
#include "lab/report/results.h"

#include <algorithm>
#include <iterator>

namespace lab {

namespace {

// Counted from the last enumerator: one added after `user` must take its place here, or a missing
// name goes unnoticed.
static_assert(std::size(kKindNames) == static_cast<std::size_t>(KernelResult::Kind::user) + 1,
              "a name for every kind");
static_assert(std::size(kStatusNames) == static_cast<std::size_t>(KernelResult::Status::hung) + 1,
              "a name for every status");

template <typename Enum, std::size_t N>
const char* NameOf(Enum value, const char* const (&names)[N])
{
    // A negative value wraps to a huge index, so it gives "?" too.
    const auto index = static_cast<std::size_t>(value);
    return index < N ? names[index] : "?";
}

}  // namespace

bool LabResults::AllCorrect() const
{
    // Skipped kernels do not fail a run, and one without kernels passes.
    return std::none_of(kernels.begin(), kernels.end(),
                        [](const KernelResult& k) {
                            return k.status == KernelResult::Status::wrong || k.status == KernelResult::Status::crashed ||
                                   k.status == KernelResult::Status::hung;
                        });
}

const char* KindName(KernelResult::Kind kind)
{
    return NameOf(kind, kKindNames);
}

const char* StatusName(KernelResult::Status status)
{
    // Replaced here, not in kStatusNames, whose words the JSON reads back.
    return status == KernelResult::Status::wrong ? "WRONG" : NameOf(status, kStatusNames);
}

}  // namespace lab
