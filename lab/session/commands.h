#pragma once
// The program's own commands as the lab times them, given by the program: a
// list of named routines that run where the program runs them (a document
// holding an input's planes) and are timed by the program's own stopwatch.
// The lab knows nothing else of the program.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lab/session/engine.h"

namespace lab {

// A place of the program's that holds one input's planes, where its commands run.
class CommandPlanes {
public:
    virtual ~CommandPlanes() = default;
    // The planes' size, the program's own.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Copies in the two sources, Width() x Height() bytes each.
    virtual void SetSources(const std::uint8_t* a, const std::uint8_t* b) = 0;
    // Blanks the result plane.
    virtual void ClearResult() = 0;
    // Runs command `index` (of ProgramCommands::commands): false when the
    // program did not handle it.
    virtual bool Run(std::size_t index) = 0;
    // The last run's time by the program's stopwatch, in seconds.
    virtual double Elapsed() const = 0;
    virtual const std::uint8_t* Result() const = 0;
    // Whether command `index` makes the saturated sum by the program's own
    // check: on these planes and on planes of its own.
    virtual bool SelfCheck(std::size_t index) = 0;
};

struct ProgramCommands {
    struct Command {
        std::string name, title;         // "Run Basic", "the nested loops of Run Basic"
        std::function<CodeSpan()> code;  // its machine code, for the Instructions panel
    };
    std::vector<Command> commands;       // in the program's order
    // A new place with blank planes. It may throw; it is made only once the
    // run's request has been checked.
    std::function<std::unique_ptr<CommandPlanes>()> makePlanes;
    // A new place with blank planes of width x height, for the size sweep:
    // the commands run there as they do on the program's own. It may throw
    // std::bad_alloc. Empty: the program's planes have one size, and its
    // commands are not swept.
    std::function<std::unique_ptr<CommandPlanes>(int width, int height)> makePlanesOfSize;
    // The program that, started again as `PROGRAM --lab-worker ...`, times
    // these very commands: a run may then be spread over worker processes.
    // Empty: every run is measured in this process.
    std::string workerProgram;
};

}  // namespace lab
