/*
 * Declares functions of one signature, so that any of them can stand in the action field of a
 * table row. The name argument is the option as it was spelled, which lets one action serve
 * several options, and values holds the words that follow. No action checks how many words it was
 * given, so the row's kind has to match what its action reads.
 */
#pragma once
// What each option does to the parser's state: the actions of the option
// table's rows (option_table.cpp), each an error message or empty.

#include <span>
#include <string>
#include <string_view>

#include "app/option_table.h"

// The four modes, down to SetLab, only raise a flag in the state itself and leave the run's
// settings under o.lab alone.
std::string SetHelp(OptionState& state, std::string_view name, std::span<const std::string_view> values);
std::string SetVersion(OptionState& state, std::string_view name, std::span<const std::string_view> values);
std::string SetBench(OptionState& state, std::string_view name, std::span<const std::string_view> values);
std::string SetLab(OptionState& state, std::string_view name, std::span<const std::string_view> values);
std::string SetRepetitions(OptionState& state, std::string_view name, std::span<const std::string_view> values);
std::string SetKernels(OptionState& state, std::string_view name, std::span<const std::string_view> values);
// Adds to its list at each call, where SetKernels replaces its own.
std::string AddKernel(OptionState& state, std::string_view name, std::span<const std::string_view> values);
std::string SetThreads(OptionState& state, std::string_view name, std::span<const std::string_view> values);
std::string SetProcesses(OptionState& state, std::string_view name, std::span<const std::string_view> values);
std::string SetCpu(OptionState& state, std::string_view name, std::span<const std::string_view> values);
std::string SetFormat(OptionState& state, std::string_view name, std::span<const std::string_view> values);
std::string SetSamples(OptionState& state, std::string_view name, std::span<const std::string_view> values);
// Any name but --output and --save is taken as --compare, so a row for another file needs a case
// of its own in the action.
std::string SetFile(OptionState& state, std::string_view name, std::span<const std::string_view> values);
std::string SetFailAbove(OptionState& state, std::string_view name, std::span<const std::string_view> values);
std::string SetSweep(OptionState& state, std::string_view name, std::span<const std::string_view> values);
// Switches the sweep on as well, so --sizes works without --sweep.
std::string SetSizes(OptionState& state, std::string_view name, std::span<const std::string_view> values);
std::string SetPlacement(OptionState& state, std::string_view name, std::span<const std::string_view> values);
std::string SetChart(OptionState& state, std::string_view name, std::span<const std::string_view> values);
std::string SetChartSize(OptionState& state, std::string_view name, std::span<const std::string_view> values);
std::string SetInputs(OptionState& state, std::string_view name, std::span<const std::string_view> values);
// Reads values[0] and values[1], so it belongs on a row of kind pair.
std::string SetImages(OptionState& state, std::string_view name, std::span<const std::string_view> values);
std::string SetSeed(OptionState& state, std::string_view name, std::span<const std::string_view> values);
std::string SetWriteResult(OptionState& state, std::string_view name, std::span<const std::string_view> values);
std::string SetSaturationSweep(OptionState& state, std::string_view name, std::span<const std::string_view> values);
std::string SetWhy(OptionState& state, std::string_view name, std::span<const std::string_view> values);
