#pragma once
// TOperationContext: what a long operation takes from whoever started it - where its progress
// shows and how the operator stops it. The windows hand the progress panel and a question box,
// vorlane-cli a terminal line and its Ctrl-C, the tests their own; an operation never reaches for a
// process-wide panel or answer itself. GUI-free.
#include "unitCore_Process.h"

#include <QString>

#include <functional>
#include <memory>

struct TOperationContext {
    // Where the progress shows (the panel, a terminal line, a headless record); none: nowhere.
    std::shared_ptr<IProcess> progress;
    // A stop asked from elsewhere than the abort button (a window that closes, Ctrl-C); polled
    // with the button, and answers true once per request.
    std::function<bool()> stopRequested;
    // Asked after a stop was requested: true stops. None: a request stops without a question.
    std::function<bool(const QString& question)> confirmAbort;

    // Whether a stop was requested since the last call (the abort button or stopRequested); the
    // call clears the button's click.
    bool TakeAbort() const
    {
        const bool other = stopRequested && stopRequested();
        const bool button = progress && progress->TakeAbortClicked();
        return other || button;
    }
    bool ConfirmAbort(const QString& question) const { return confirmAbort ? confirmAbort(question) : true; }
    // A stop asked for and confirmed with `question`: the progress hides while the question is
    // open and shows again when the answer is no.
    bool StopConfirmed(const QString& question) const
    {
        if (!TakeAbort()) return false;
        if (progress) progress->Hide();
        if (ConfirmAbort(question)) return true;
        if (progress) progress->Show();
        return false;
    }
};
