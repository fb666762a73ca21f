#pragma once
// The model's word on a hot loop (loop_model.h) as the Instructions panel
// writes it: a few lines for its header, and columns after each of the
// loop's lines with the instruction's latency, reciprocal throughput and the
// units it uses.

#include <cstddef>
#include <vector>

#include <QString>
#include <QStringList>

#include "lab/inspect/loop_model.h"

namespace lab {

// Whether each of the loop's `lines` has its instruction in the model, in
// order: the model made, with as many instructions as the listing has lines
// (LLVM's own decoder may read the bytes into others).
bool ModelFitsLines(const LoopModel& m, std::size_t lines);

// For the header: the prediction, what limits it and the processor model
// used, with a line saying why the lines are not annotated where the model
// does not fit them; or, where there is no model, why, in one line.
QString ModelSummary(const LoopModel& m, std::size_t lines);

// What goes after each of the loop's lines (the model fitting them): spaces
// to a column past the longest line, then "lat 5  rthr 0.50  Zn4ALU0-3 Zn4FP45",
// each column aligned.
QStringList Annotations(const LoopModel& m, const QStringList& loopLines);

// The units an instruction uses, in the model's order, a run of numbered
// units of one kind written as one: "Zn4ALU0-3", "Zn4FP0,2"; a group named
// with digits of its own ("Zn4FP45") stays as it is.
QString UnitNames(const std::vector<ResourceUse>& resources);

}  // namespace lab
