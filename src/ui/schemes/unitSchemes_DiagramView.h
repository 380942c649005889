#pragma once
// The scheme diagram of the library window: paints the boxes and arrows that shemediagram computes,
// highlights the selected task, lets the user click a box to select its task and drag a box to
// another place (snapped to the grid). Tearing the view down (another scheme, or none) writes the
// boxes' places into the scheme file.
#include "unitSchemes_Diagram.h"

#include <QWidget>

class TEDeviceZORVSheme;

class TShemeDiagramView : public QWidget {
    Q_OBJECT
public:
    explicit TShemeDiagramView(QWidget* parent = nullptr);
    ~TShemeDiagramView() override;

    // Shows a scheme (none: empty); the previous one is torn down first. `panelWidth` is the width
    // the rows are laid out for (0: the view's current width).
    void SetSheme(TEDeviceZORVSheme* sheme, int panelWidth = 0);
    TEDeviceZORVSheme* Sheme() const { return m_sheme; }
    // Writes the boxes' places into the scheme file and forgets the scheme.
    void TearDown();
    // Builds the diagram of the current scheme again (after its tasks changed).
    void Rebuild();

    void SetSelected(int number);
    int Selected() const { return m_selected; }
    const shemediagram::TDiagram& Diagram() const { return m_diagram; }

    // Moves a box to a place (as a drag ends): snapped to the grid, arrows routed again.
    void MoveBox(int number, const QPoint& topLeft);

    QSize sizeHint() const override;

signals:
    void taskClicked(int number);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QSize measure(const shemediagram::TBox& box) const;
    void updateExtent();
    int boxAt(const QPoint& p) const;

    TEDeviceZORVSheme* m_sheme = nullptr;
    shemediagram::TDiagram m_diagram;
    int m_selected = 0;
    int m_dragging = 0;
    QPoint m_dragOffset;
    QSize m_extent;
    int m_panelWidth = 0;
};
