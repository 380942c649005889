#pragma once
// TSTD_Splash: the start-up window. Created and shown on the first text it is asked to show; placed
// centred horizontally with its lower edge on the screen's horizontal middle line; shows the
// version's InternalName and "v" + ProductVersion + " (" + FileVersion + ")"; keeps every text in
// its log box; dragging anywhere moves it; closing only hides it.
#include <QPoint>
#include <QWidget>

class QLabel;
class QPlainTextEdit;

class TSTD_Splash : public QWidget {
    Q_OBJECT
public:
    explicit TSTD_Splash(QWidget* parent = nullptr);

    // Appends a non-empty text to the log box, shows the splash, brings it to the front and
    // repaints it at once (pending events are processed).
    void ShowText(const QString& text);
    QStringList LogLines() const;
    // The top-left corner for a screen area.
    QPoint PlaceOn(const QRect& screen) const;

    QLabel* lblName = nullptr;
    QLabel* lblVersion = nullptr;
    QPlainTextEdit* memoLog = nullptr;

Q_SIGNALS:
    // The user closed the splash (it is hidden, not destroyed).
    void closedByUser();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool m_dragging = false;
    QPoint m_grab;
};

namespace splash {
// The program's splash, created on the first call with a text; null before.
TSTD_Splash* Instance();
void ShowText(const QString& text);
// Closes (destroys) the splash when it exists.
void Close();
}  // namespace splash
