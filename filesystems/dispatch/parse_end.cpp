/*
 * Builds the ordered list of steps that end a parse, from the file system's row, the scan mode and
 * the outcome; the caller runs them in order. NotStarted and Refused return short fixed lists.
 * Completed and Failed share one path, where the row's flags decide where boxes, status texts and
 * EnableBack fall. The add() helper drops any box or status whose text is null, so the callers
 * pass row texts without checking them first.
 */
#include "parse_end.h"

namespace {

// Appends one step. Row texts may be null, and filtering them here keeps every empty box or status
// out of the list.
void add(std::vector<ParseEndAction>& actions, ParseEndStep step, const wchar_t* text = nullptr)
{
    // A box or status without a text is not shown.
    if ((step == ParseEndStep::Box || step == ParseEndStep::Status) && text == nullptr)
        return;
    actions.push_back(ParseEndAction{step, text});
}

} // namespace

std::vector<ParseEndAction> ParseEndActions(const FileSystemRow& row, ScanMode mode, ParseOutcome outcome)
{
    std::vector<ParseEndAction> actions;
    switch (outcome) {
    case ParseOutcome::NotStarted:
        add(actions, ParseEndStep::ThreadEnded);
        add(actions, ParseEndStep::NotBusy);
        return actions;
    case ParseOutcome::Refused:
        // The progress bar and the three buttons stay, the status line
        // keeps its text.
        add(actions, ParseEndStep::ThreadEnded);
        add(actions, ParseEndStep::Box, row.refusalBox);
        add(actions, ParseEndStep::EnableBack);
        add(actions, ParseEndStep::NotBusy);
        return actions;
    case ParseOutcome::Completed:
    case ParseOutcome::Failed: break;
    }

    // On failure, a row with an abortedStatus replaces the whole completion part: only that status
    // line goes in before the closing steps.
    const bool failed = outcome == ParseOutcome::Failed;
    const wchar_t* doneStatus = row.doneStatus.Get();
    if (failed && row.abortedStatus.Get() != nullptr) {
        // Nothing of the tree is prepared.
        add(actions, ParseEndStep::Status, row.abortedStatus.Get());
    } else {
        const wchar_t* box = row.completionBox.Get();
        // The early box is the row's stepFailedBox on failure, its treeFilledBox on a completed
        // standard-mode parse, and none otherwise. For example, Completed in standard mode with
        // treeFilledBox set gives Box(treeFilledBox), then EnableBack, and the completion box
        // survives only if completionBoxAfterTreeFilledBox is set.
        const wchar_t* early = failed ? row.stepFailedBox : (mode == kScanModeStandard ? row.treeFilledBox.Get() : nullptr);
        if (early != nullptr) {
            add(actions, ParseEndStep::Box, early);
            if (!failed)
                add(actions, ParseEndStep::EnableBack);
            // Clearing the completion box here lets add() skip it later as a null text.
            if (!row.completionBoxAfterTreeFilledBox.Get())
                box = nullptr;
        }
        add(actions, ParseEndStep::AddPlaceholders);
        if (row.restoresRecycleBinNames)
            add(actions, ParseEndStep::RestoreRecycleBinNames);
        // With statusBeforeBack, the box and the status come ahead of EnableBack, which then joins
        // the closing steps. Otherwise EnableBack comes here, and doneStatusBeforeBox decides
        // whether the status goes before or after the box.
        if (row.statusBeforeBack) {
            add(actions, ParseEndStep::Box, box);
            add(actions, ParseEndStep::Status, doneStatus);
        } else {
            add(actions, ParseEndStep::EnableBack);
            if (row.doneStatusBeforeBox)
                add(actions, ParseEndStep::Status, doneStatus);
            add(actions, ParseEndStep::Box, box);
            if (!row.doneStatusBeforeBox)
                add(actions, ParseEndStep::Status, doneStatus);
        }
    }
    // The closing order also follows statusBeforeBack: there ThreadEnded comes after the work
    // controls are hidden, and otherwise before.
    if (row.statusBeforeBack) {
        add(actions, ParseEndStep::EnableBack);
        add(actions, ParseEndStep::ThreadEnded);
        add(actions, ParseEndStep::HideWorkControls);
        add(actions, ParseEndStep::NotBusy);
    } else {
        add(actions, ParseEndStep::HideWorkControls);
        add(actions, ParseEndStep::ThreadEnded);
        add(actions, ParseEndStep::NotBusy);
    }
    return actions;
}
