/*
 * Binds the lab library to the program's own documents: the functions build the command set for a
 * document class with BenchCommands and pass it on. The RunLabBench overloads funnel into the last
 * one, which turns a refused class into a message and an exit status. MeasureLab lets the same
 * LabFailure through to its caller.
 */
#include "app/lab_bench.h"

#include <cstdio>

#include "app/benchmark.h"
#include "core/quorvex_doc.h"
#include "lab/session/bench_report.h"
#include "lab/session/session.h"
#include "lab/session/worker_process.h"

std::vector<std::string> LabSubjectNames(const LabOptions& options)
{
    return lab::LabSubjectNames(options, BenchCommands(RUNTIME_CLASS(CQuorvexDoc)));
}

std::vector<lab::SubjectInfo> LabSubjects(const LabOptions& options)
{
    return lab::LabSubjects(options, BenchCommands(RUNTIME_CLASS(CQuorvexDoc)));
}

std::optional<lab::LabResults> MeasureLab(const LabOptions& options, const CRuntimeClass* documentClass,
                                          const lab::RunControl& control)
{
    return lab::MeasureLab(options, BenchCommands(documentClass), control);
}

std::optional<int> LabWorker(int argc, char** argv)
{
    // The count is tested first, so argv[1] is read only when there is one.
    if (argc < 2 || std::string(argv[1]) != "--lab-worker")
        return std::nullopt;
    return lab::LabWorkerMain(argc, argv, BenchCommands(RUNTIME_CLASS(CQuorvexDoc)));
}

lab::Engine QuorvexLabEngine()
{
    return lab::MakeEngine(BenchCommands(RUNTIME_CLASS(CQuorvexDoc)));
}

int RunLabBench(const LabOptions& options)
{
    return RunLabBench(options, RUNTIME_CLASS(CQuorvexDoc));
}

int RunLabBench(const LabOptions& options, const CRuntimeClass* documentClass)
{
    // The empty function stands for no step after the report.
    return RunLabBench(options, documentClass, {});
}

int RunLabBench(const LabOptions& options, const std::function<int(const lab::LabResults&)>& afterReport)
{
    return RunLabBench(options, RUNTIME_CLASS(CQuorvexDoc), afterReport);
}

int RunLabBench(const LabOptions& options, const CRuntimeClass* documentClass,
                const std::function<int(const lab::LabResults&)>& afterReport)
{
    // Declared outside the try, so that only building the commands is guarded: a LabFailure thrown
    // out of lab::RunBench is not caught here.
    lab::ProgramCommands commands;
    try {
        commands = BenchCommands(documentClass);
    } catch (const lab::LabFailure& f) {
        std::fprintf(stderr, "quorvex: %s\n", f.message.c_str());
        return f.status;
    }
    return lab::RunBench(options, commands, afterReport);
}
