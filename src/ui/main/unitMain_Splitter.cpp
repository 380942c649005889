/*
 * Tells a click on the splitter handle from a drag: the press stores the position, a move that
 * gets far enough sets a flag, and the release emits handleClicked() if the flag is still clear.
 */
#include "unitMain_Splitter.h"

#include <QMouseEvent>

QSplitterHandle* TClickSplitter::createHandle() { return new TClickSplitterHandle(orientation(), this); }

TClickSplitterHandle::TClickSplitterHandle(Qt::Orientation orientation, TClickSplitter* parent) : QSplitterHandle(orientation, parent) {}

void TClickSplitterHandle::mousePressEvent(QMouseEvent* event)
{
    m_pressAt = event->globalPosition().toPoint();
    m_dragged = false;
    QSplitterHandle::mousePressEvent(event);
}

void TClickSplitterHandle::mouseMoveEvent(QMouseEvent* event)
{
    // Measured as |dx| + |dy| in global pixels, because the handle itself moves during a drag: (2,
    // 1) gives 3 and is still a click, (2, 2) gives 4 and is a drag.
    if ((event->globalPosition().toPoint() - m_pressAt).manhattanLength() > 3) m_dragged = true;
    QSplitterHandle::mouseMoveEvent(event);
}

void TClickSplitterHandle::mouseReleaseEvent(QMouseEvent* event)
{
    QSplitterHandle::mouseReleaseEvent(event);
    // The cast holds because TClickSplitter::createHandle() passes its own splitter as the parent.
    if (!m_dragged && event->button() == Qt::LeftButton)
        Q_EMIT static_cast<TClickSplitter*>(splitter())->handleClicked();
}
