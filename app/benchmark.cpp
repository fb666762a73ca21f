#include "benchmark.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <random>
#include <vector>

#include "app/lab_code.h"
#include "core/quorvex_doc.h"
#include "lab/session/worker_process.h"

namespace {

bool IsSaturatedSum(const BYTE* dest, const BYTE* a, const BYTE* b, int n)
{
    for (int i = 0; i < n; ++i)
        if (dest[i] != std::min(255, a[i] + b[i]))
            return false;
    return true;
}

// Two sources and a starting result plane, all seeded random bytes: the same
// every run, so a WRONG can be looked into.
struct RandomPlanes {
    std::vector<BYTE> src1, src2, dest;
    explicit RandomPlanes(int n) : src1(static_cast<size_t>(n)), src2(src1.size()), dest(src1.size())
    {
        // Eight bytes of each of the generator's words: a whole plane of one
        // word a byte cost a sixth of a short run.
        std::mt19937_64 rng(20240601);
        for (std::vector<BYTE>* plane : {&src1, &src2, &dest})
            for (size_t i = 0; i < plane->size(); i += 8) {
                const std::uint64_t word = rng();
                for (size_t j = 0; j < 8 && i + j < plane->size(); ++j)
                    (*plane)[i + j] = static_cast<BYTE>(word >> (8 * j));
            }
    }
};

// The patterns are a poor check alone: the first holds only 0 and 255, where
// a | b, max(a, b) and more agree with the sum. So each command runs once more
// on random planes, which are then replaced by the patterns again. A random
// result plane to start from shows a command that leaves out its copy.
bool SumsRandomPlanes(CQuorvexDoc& doc, UINT id, const RandomPlanes& planes)
{
    const auto n = static_cast<size_t>(doc.m_nSize);
    const std::vector<BYTE> pattern1(doc.m_pSrc1, doc.m_pSrc1 + n), pattern2(doc.m_pSrc2, doc.m_pSrc2 + n);
    std::memcpy(doc.m_pSrc1, planes.src1.data(), n);
    std::memcpy(doc.m_pSrc2, planes.src2.data(), n);
    std::memcpy(doc.m_pDest, planes.dest.data(), n);
    const bool handled = doc.OnCmdMsg(id);
    // Against the planes the command was given, so that it cannot pass by changing a source.
    const bool correct = handled && IsSaturatedSum(doc.m_pDest, planes.src1.data(), planes.src2.data(), doc.m_nSize);
    std::memcpy(doc.m_pSrc1, pattern1.data(), n);
    std::memcpy(doc.m_pSrc2, pattern2.data(), n);
    return correct;
}

}  // namespace

bool CommandIsCorrect(CQuorvexDoc& doc, UINT id)
{
    // From a blank plane, so that a command that wrote nothing is caught.
    doc.OnCmdMsg(ID_CLEAR_SCREEN);
    const bool onPatterns = doc.OnCmdMsg(id) && IsSaturatedSum(doc.m_pDest, doc.m_pSrc1, doc.m_pSrc2, doc.m_nSize);
    return SumsRandomPlanes(doc, id, RandomPlanes(doc.m_nSize)) && onPatterns;
}

namespace {

// One input's planes as a document's sources, where the commands run as the toolbar runs them.
class DocumentPlanes final : public lab::CommandPlanes {
public:
    explicit DocumentPlanes(const CRuntimeClass* documentClass)
        : m_doc(static_cast<CQuorvexDoc*>(documentClass->CreateObject()))
    {
    }
    // Planes of another size, made as the document makes its own.
    DocumentPlanes(const CRuntimeClass* documentClass, int width, int height) : DocumentPlanes(documentClass)
    {
        m_doc->m_nWidth = width;
        m_doc->m_nHeight = height;
        m_doc->AllocatePlanes();
    }
    int Width() const override { return m_doc->m_nWidth; }
    int Height() const override { return m_doc->m_nHeight; }
    void SetSources(const std::uint8_t* a, const std::uint8_t* b) override
    {
        const auto n = static_cast<size_t>(m_doc->m_nSize);
        std::memcpy(m_doc->m_pSrc1, a, n);
        std::memcpy(m_doc->m_pSrc2, b, n);
    }
    void ClearResult() override { m_doc->OnCmdMsg(ID_CLEAR_SCREEN); }
    bool Run(std::size_t index) override { return m_doc->OnCmdMsg(kBenchCommands[index].id); }
    double Elapsed() const override { return m_doc->m_timer.m_dElapsed; }
    const std::uint8_t* Result() const override { return m_doc->m_pDest; }
    bool SelfCheck(std::size_t index) override { return CommandIsCorrect(*m_doc, kBenchCommands[index].id); }

private:
    std::unique_ptr<CQuorvexDoc> m_doc;
};

}  // namespace

lab::ProgramCommands BenchCommands(const CRuntimeClass* documentClass)
{
    if (!documentClass->IsDerivedFrom(RUNTIME_CLASS(CQuorvexDoc)))
        throw lab::LabFailure{2, std::string("the benchmark needs a kind of CQuorvexDoc, not ") +
                                     documentClass->m_lpszClassName};
    lab::ProgramCommands commands;
    for (const BenchCommand& c : kBenchCommands) {
        const std::string name = c.name;
        commands.commands.push_back({c.name, c.title, [name] { return CommandCode(name); }});
    }
    commands.makePlanes = [documentClass] { return std::make_unique<DocumentPlanes>(documentClass); };
    commands.makePlanesOfSize = [documentClass](int width, int height) {
        return std::make_unique<DocumentPlanes>(documentClass, width, height);
    };
    // The program started again times CQuorvexDoc's commands, not those of
    // another class.
    if (documentClass == RUNTIME_CLASS(CQuorvexDoc))
        commands.workerProgram = lab::LabWorkerProgram();
    return commands;
}
