#pragma once
// TTextKeeper: the texts a window shows, kept by their Russian keys and set again in the current
// language whenever the language changes (the locale's change notification), so an open window
// follows the language switch. Texts built from data (tree headers, lists) go into the `changed`
// callback, which runs after the kept texts are set again.
#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>
#include <vector>

class QFormLayout;
class QLayout;
class QWidget;

class TTextKeeper : public QObject {
public:
    explicit TTextKeeper(QObject* owner, std::function<void()> changed = {});
    ~TTextKeeper() override;

    // Sets the text of a window (its title), an action, a menu, a label, a button or a group box in
    // the current language, now and after each change; returns the text.
    QString Keep(QObject* target, const char* key);
    template <class T>
    T* Kept(T* target, const char* key)
    {
        Keep(target, key);
        return target;
    }
    // A form row whose label is kept.
    void KeepRow(QFormLayout* form, const char* key, QWidget* field);
    void KeepRow(QFormLayout* form, const char* key, QLayout* field);
    // The code to run after each change (replaces the constructor's).
    void SetChanged(std::function<void()> changed) { m_changed = std::move(changed); }
    // Sets every kept text again, then runs `changed`.
    void Apply();

protected:
    bool event(QEvent* event) override;

private:
    static void set(QObject* target, const QString& text);

    std::vector<std::pair<QPointer<QObject>, const char*>> m_texts;
    std::function<void()> m_changed;
    int m_message = 0;
};
