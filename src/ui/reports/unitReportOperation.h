#pragma once
// The operation a report's building or its PDF export runs under in the windows: the program's
// progress panel with its abort button, the stop question asked over the window that started it, and, while it runs, the mouse and the keyboard reach only the panel (and the
// question): the window under the report cannot change or close its chart meanwhile.
#include "unitCore_Operation.h"

#include <QObject>
#include <QPointer>

class QWidget;

class TReportOperation : public QObject {
public:
    explicit TReportOperation(QWidget* owner);
    ~TReportOperation() override;
    TReportOperation(const TReportOperation&) = delete;
    TReportOperation& operator=(const TReportOperation&) = delete;

    const TOperationContext& Context() const { return m_context; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TOperationContext m_context;
    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_panel;  // the progress panel, when it is a window
    bool m_asking = false;      // the stop question is open: it takes its input
};
