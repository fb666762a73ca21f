// The placement of Run Asm's and Run MMX's loops: the same instructions
// started at every byte of a 64-byte line.

#include <cstring>

#include "lab/kernels/placed_loops.h"
#include "lab/session/run.h"

namespace lab {

// Interleaved, so that the machine's drift falls on every offset alike.
void Run::Placement(LabResults& r)
{
    constexpr std::size_t kBytes = 64 * 1024;
    Planes p(kBytes);
    const std::vector<std::uint8_t> fresh(p.dst.get(), p.dst.get() + kBytes);
    Planes* pp = &p;
    const std::uint8_t* start = fresh.data();
    for (const auto& [kind, loop] : {std::pair{LoopKind::Byte, "Run Asm"}, std::pair{LoopKind::Mmx, "Run MMX"}}) {
        std::vector<Subject> subjects;
        for (int offset = 0; offset < kLineBytes; ++offset) {
            const PlacedLoop placed = LoopAt(kind, offset);
            subjects.push_back({std::string(loop) + " +" + std::to_string(offset), [placed, pp, start] {
                                    // The same starting plane every time, outside the timed span.
                                    std::memcpy(pp->dst.get(), start, pp->n);
                                    const auto begin = Clock::now();
                                    placed(pp->dst.get(), pp->a.get(), pp->n, nullptr);
                                    return Seconds(begin);
                                }});
        }
        RoundsOptions ro = Rounds(15, r.seed + (kind == LoopKind::Mmx), std::string(loop) + " placement");
        ro.warmupMax = 10;
        const std::vector<SubjectTiming> timings = MeasureRounds(subjects, ro);
        for (std::size_t i = 0; i < timings.size(); ++i) {
            PlacementPoint point;
            point.loop = loop;
            point.offset = static_cast<int>(i);
            point.summary = timings[i].summary;
            r.placement.push_back(point);
        }
    }
}

}  // namespace lab
