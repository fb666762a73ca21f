#pragma once
// The machine code of the selected kernel as this build compiled it,
// disassembled at run time, with its hot loop marked: the loop's address and
// its offset within a 64-byte line. Where the engine has a model of the
// processor, the loop's lines are then annotated with its figures and the
// chain that limits the loop shaded apart; the model runs on a thread of its
// own, and one for a listing no longer shown is dropped.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QWidget>

#include "lab/inspect/disassembly.h"
#include "lab/inspect/loop_model.h"
#include "lab/session/engine.h"

class QLabel;
class QPlainTextEdit;

namespace lab {

class ThreadJob;

class InstructionsPanel : public QWidget {
public:
    explicit InstructionsPanel(Engine engine, QWidget* parent = nullptr);
    // Shows the subject's code, or why there is none to show; where the
    // results name the routine it ran (the threaded kernel's builtin), that one's.
    void ShowSubject(const std::string& name, const std::string& ran = {});

private:
    void ShowNothing(const QString& why);
    void ShowListing(const Disassembly& d, const QString& header);
    // The loop's lines shaded, those of `chain` (indices into the loop) apart.
    void Shade(const std::vector<std::size_t>& chain);
    // Runs the model of the listing numbered `listing` now, or once the run
    // going has ended.
    void AskModel(std::uint64_t listing, Disassembly d);
    void ModelMade(std::uint64_t listing, const LoopModel& m);
    void Annotate(const LoopModel& m);

    Engine m_engine;
    QLabel* m_header = nullptr;      // the routine and where its loop is, and the model's word on it
    QLabel* m_legend = nullptr;      // which shade is which, and what the columns are
    QPlainTextEdit* m_text = nullptr;  // the listing, the loop's lines highlighted
    ThreadJob* m_job = nullptr;      // the model's runs, one at a time
    QString m_listingHeader;         // the header without the model's word
    std::optional<HotLoop> m_loop;   // the loop of the listing shown
    std::uint64_t m_listings = 0;    // listings asked for so far; the last is the one shown
    // The listing whose model waits for the run going to end: the last asked for.
    std::optional<std::pair<std::uint64_t, Disassembly>> m_waiting;
};

}  // namespace lab
