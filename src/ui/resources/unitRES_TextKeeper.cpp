/*
 * Keeps the texts of open widgets in step with the current language. Keep translates a key, sets
 * it on the widget and remembers the pair; when the locale's change event reaches the keeper,
 * event runs Apply, which translates the remembered keys again. The subscription taken in the
 * constructor lasts until the destructor.
 */
#include "unitRES_TextKeeper.h"

#include "unitCore_SystemLocale.h"
#include "unitRES_controls.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

TTextKeeper::TTextKeeper(QObject* owner, std::function<void()> changed) : QObject(owner), m_changed(std::move(changed))
{
    if (auto locale = GetSystemLocale()) {
        m_message = locale->ChangedMessage();
        if (m_message > 0) locale->Subscribe(this, m_message);
    }
}

TTextKeeper::~TTextKeeper()
{
    // A positive m_message marks that Subscribe was called; the locale is fetched again because it
    // may be gone by now.
    if (m_message > 0)
        if (auto locale = GetSystemLocale()) locale->Unsubscribe(this);
}

QString TTextKeeper::Keep(QObject* target, const char* key)
{
    const QString text = ResText(key);
    if (!target) return text;
    // Only the pointer to the key is stored, so the key must outlive the keeper, as a string
    // literal does.
    m_texts.emplace_back(target, key);
    set(target, text);
    return text;
}

void TTextKeeper::KeepRow(QFormLayout* form, const char* key, QWidget* field)
{
    auto* label = new QLabel(form->parentWidget());
    form->addRow(label, field);
    Keep(label, key);
}

void TTextKeeper::KeepRow(QFormLayout* form, const char* key, QLayout* field)
{
    auto* label = new QLabel(form->parentWidget());
    form->addRow(label, field);
    Keep(label, key);
}

void TTextKeeper::Apply()
{
    for (const auto& [target, key] : m_texts)
        if (target) set(target, ResText(key));
    if (m_changed) m_changed();
}

bool TTextKeeper::event(QEvent* event)
{
    if (m_message > 0 && event->type() == QEvent::Type(m_message)) {
        Apply();
        return true;
    }
    return QObject::event(event);
}

void TTextKeeper::set(QObject* target, const QString& text)
{
    // Menus, labels, buttons and group boxes are widgets too, so the window title branch has to
    // come last.
    if (auto* a = qobject_cast<QAction*>(target)) a->setText(text);
    else if (auto* m = qobject_cast<QMenu*>(target)) m->setTitle(text);
    else if (auto* l = qobject_cast<QLabel*>(target)) l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(target)) b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(target)) g->setTitle(text);
    else if (auto* w = qobject_cast<QWidget*>(target)) w->setWindowTitle(text);
}
