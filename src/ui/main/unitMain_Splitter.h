#pragma once
// A splitter whose handle also reports a click (a press and release without a drag): the main
// window shows or hides the left panel on it.
#include <QSplitter>
#include <QSplitterHandle>

class TClickSplitter : public QSplitter {
    Q_OBJECT
public:
    using QSplitter::QSplitter;

Q_SIGNALS:
    void handleClicked();

protected:
    QSplitterHandle* createHandle() override;
};

class TClickSplitterHandle : public QSplitterHandle {
    Q_OBJECT
public:
    TClickSplitterHandle(Qt::Orientation orientation, TClickSplitter* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint m_pressAt;
    bool m_dragged = false;
};
