#pragma once
// TChartTextKeeper: the texts a chart window shows, kept by their Russian keys and set again in the
// current language whenever the language changes (the locale's change notification), so an open
// window follows the language as every window of the program does.
#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>
#include <vector>

class QFormLayout;
class QLayout;
class QWidget;

class TChartTextKeeper : public QObject {
public:
    // `changed` runs after the kept texts are set again (for texts built from data: lists, trees).
    explicit TChartTextKeeper(QObject* owner, std::function<void()> changed = {});
    ~TChartTextKeeper() override;

    // Sets the text of a window (its title), an action, a menu, a label, a button or a group box in
    // the current language, now and after each change; returns the text.
    QString Keep(QObject* target, const char* key);
    // Keep, returning the target: for targets made in place.
    template <class T>
    T* Kept(T* target, const char* key)
    {
        Keep(target, key);
        return target;
    }
    // A form row whose label is kept.
    void KeepRow(QFormLayout* form, const char* key, QWidget* field);
    void KeepRow(QFormLayout* form, const char* key, QLayout* field);
    // Sets every kept text again, then runs `changed`.
    void Apply();

protected:
    bool event(QEvent* event) override;

private:
    void set(QObject* target, const QString& text) const;

    std::vector<std::pair<QPointer<QObject>, const char*>> m_texts;
    std::function<void()> m_changed;
    int m_message = 0;
};
