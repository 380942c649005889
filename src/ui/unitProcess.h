#pragma once
// TProcess: the application-wide waiting panel behind IProcess. A small borderless tool window
// that never takes the focus, centred on the active window (or the screen), showing a static icon,
// an optionally animated second icon, the caption and subtext, an optional progress bar and an
// optional abort button. It follows the window that was active when it was shown: it hides while
// the application or that window is inactive or minimised, and shows again when it comes back.
// It belongs to that window (a transient child of it), so it takes the mouse while that window is
// a modal dialog. Dragging the panel moves it. Main thread only.
#include "unitProcess_Layout.h"

#include "unitCore_Process.h"
#include "unitCore_Status.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

class TProcess : public QWidget, public IProcess {
    Q_OBJECT
public:
    // Panel state bits.
    static constexpr std::uint32_t kShown = 32;
    static constexpr std::uint32_t kDragging = 128;
    static constexpr std::uint32_t kOwnerInactive = 256;
    static constexpr std::uint32_t kAbortPressed = 512;
    static constexpr std::uint32_t kAbortClicked = 1024;

    // Finds a picture by name when the program's own resources (":/images/<name>.png") have none;
    // the resource module installs its loader here.
    using TPictureLoader = std::function<QImage(const QString& name)>;
    static void SetPictureLoader(TPictureLoader loader);

    TProcess();
    ~TProcess() override;

    // IProcess
    bool RegisterIcon(int number, const QString& name) override;
    void SetIconAnimation(int number, const TProcessIconAnimation& animation) override;
    void Show() override;
    void ShowWith(const TProcessParams& params) override;
    void SetCaption(const QString& text) override;
    void SetSubText(const QString& text) override;
    void Reset() override;
    void SetParams(const TProcessParams& params) override;
    TProcessParams GetParams() const override { return m_params; }
    void Step(int n) override;
    void Hide() override;
    bool TakeAbortClicked() override;

    // Registers a picture directly (the resource module, tests).
    void RegisterIconImage(int number, const QImage& image);
    bool HasIcon(int number) const { return findIcon(number) != nullptr; }

    const TEStatus& State() const { return m_state; }
    const TProcessLayout& Layout() const { return m_layout; }
    // The panel's picture as painted at `elapsedMs` into the animations.
    QImage Render(qint64 elapsedMs) const;
    // Which picture of its animation the animated icon shows at `elapsedMs` (-1: it does not move).
    qint64 AnimationFrame(qint64 elapsedMs) const;
    // Paint events the panel has had (tests, benchmarks).
    int PaintCount() const { return m_paints; }
    // The window the panel follows now (none while no window is active).
    QWidget* Owner() const { return m_owner; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Icon {
        int number = 0;
        QImage image;
        TProcessIconAnimation animation;
        QList<QPoint> circle;  // precomputed points of a circling icon
    };
    const Icon* findIcon(int number) const;
    Icon* findIcon(int number);

    QString text() const;
    void relayout();
    void follow(QWidget* owner);
    void attachToOwner();
    void placeOnOwner();
    void appear();
    void onFocusWindowChanged();
    void onTick();
    QColor color(TColorRef c, int systemRole) const;

    TProcessParams m_params;
    std::vector<Icon> m_icons;
    TEStatus m_state;
    TProcessLayout m_layout;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QPointer<QWidget> m_owner;
    QPoint m_dragFrom;
    bool m_movedByUser = false;
    qint64 m_paintedFrame = -1;  // the animation frame last painted
    int m_paints = 0;
};

namespace services {
// Makes TProcess the panel GetProcess() creates (call before the start-up list).
void UseProcessPanel();
}  // namespace services
