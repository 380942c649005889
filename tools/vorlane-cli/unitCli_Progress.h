#pragma once
// TCliProgressLine: the progress of a long operation as one line on a terminal, redrawn in place
// ("\r"): done and total in the operation's unit, percent, rate and time left. It takes the place
// of the program's progress window (IProcess) in an operation's context; a command gives it only
// when standard error is a terminal and --json is not asked, so pipes and JSON get nothing extra.
// The texts, the steps and the shows of the window all arrive through Show() and SetParams().
#include "unitCore_Process.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>

class TCliProgressLine : public TNullProcess {
public:
    // `unit`: what the position counts ("bytes"); `write` receives what goes to the terminal
    // (default: standard error); `nowMs` the clock (default: a steady one started now).
    explicit TCliProgressLine(QString unit, std::function<void(const QByteArray&)> write = {},
                              std::function<qint64()> nowMs = {});
    ~TCliProgressLine() override;

    void Show() override;
    void ShowWith(const TProcessParams& params) override;
    void SetParams(const TProcessParams& params) override;
    void Hide() override;

    // The line as drawn now: "123456 / 1048581 bytes  11.8%  600 B/s  0:27:10 left"; the rate and
    // time left once a moment has passed with progress.
    QString Line() const;

private:
    void newStage(const TProcessParams& params);
    void draw();
    void erase();

    QString m_unit;
    std::function<void(const QByteArray&)> m_write;
    std::function<qint64()> m_now;
    QElapsedTimer m_clock;
    qint64 m_startMs = 0;
    int m_startPosition = 0;
    qsizetype m_drawn = 0;  // characters of the line on the terminal now
    bool m_started = false;
};
