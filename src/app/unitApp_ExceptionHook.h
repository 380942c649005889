#pragma once
// The exception hook: an exception that reaches the event loop is shown in an error box
// ("hook", a line break, the message) and then appended to the dead log. Only one box is shown at
// a time: exceptions that arrive while it is open (a repeating timer, a nested event loop) are
// only appended to the dead log. The program goes on running.
//
// Modal boxes are suppressed (the text goes to stderr and the dead log only) when the environment
// variable VORLANE_NO_MODAL_BOXES is set to a non-empty value other than "0", or when Qt runs on
// the "offscreen" or "minimal" platform, where nobody could close a box.
#include <QString>

#include <functional>

class TExceptionHook {
public:
    using BoxFunction = std::function<void(const QString& text)>;

    static TExceptionHook& instance();

    // Replaces the box (tests); an empty function restores the standard error box.
    void SetBox(BoxFunction box) { m_box = std::move(box); }
    // Handles one exception message.
    void Handle(const QString& message);
    bool BoxShowing() const { return m_showing; }

    static bool ModalBoxesSuppressed();
    // Runs `deliver` and turns any exception it throws into Handle(); false then.
    static bool DeliverGuarded(const std::function<bool()>& deliver);

private:
    void showBox(const QString& text);

    BoxFunction m_box;
    bool m_showing = false;
};

// The standard error box of the program (kind error, caption "Ошибка", one OK button), or stderr
// when modal boxes are suppressed.
void ShowErrorBox(const QString& text, const QString& caption = {});
