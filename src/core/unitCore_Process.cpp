/*
 * Implements the headless waiting panel as plain state, and holds the process-wide slot behind
 * GetProcess(). A factory given to SetProcessFactory() matters only while the slot is empty, so it
 * must be set before the first GetProcess() or after a ReleaseProcess(); InstallProcess() replaces
 * the instance at once.
 */
#include "unitCore_Process.h"

#include "unitCore_Service.h"

namespace {

TServiceSlot<IProcess>& slot()
{
    static TServiceSlot<IProcess> s([] { return std::make_shared<TNullProcess>(); });
    return s;
}

}  // namespace

bool TNullProcess::RegisterIcon(int number, const QString& name)
{
    // Headless: there is no picture to load, the name is kept so a record can refer to the icon.
    for (Icon& i : m_icons)
        if (i.number == number) {
            // Registering a number again changes the name only; the animation set earlier stays.
            i.name = name;
            return true;
        }
    m_icons.push_back({number, name, {}});
    return true;
}

void TNullProcess::SetIconAnimation(int number, const TProcessIconAnimation& animation)
{
    // An animation for an unregistered number is dropped, so RegisterIcon() has to come first.
    for (Icon& i : m_icons)
        if (i.number == number) i.animation = animation;
}

void TNullProcess::ShowWith(const TProcessParams& params)
{
    m_params = params;
    Show();
}

void TNullProcess::SetCaption(const QString& text)
{
    m_params.caption = text;
    Show();
}

void TNullProcess::SetSubText(const QString& text)
{
    m_params.subtext = text;
    Show();
}

void TNullProcess::Step(int n)
{
    // With limits 0 and 10, position 8 and n = 5 give 10. The maximum is applied last, so the
    // default -1 gives position -1.
    m_params.position = ProcessStepPosition(m_params, n);
    Show();
}

bool TNullProcess::TakeAbortClicked()
{
    const bool was = m_abortClicked;
    m_abortClicked = false;
    return was;
}

const TNullProcess::Icon* TNullProcess::find(int number) const
{
    for (const Icon& i : m_icons)
        if (i.number == number) return &i;
    return nullptr;
}

bool TNullProcess::HasIcon(int number) const
{
    return find(number) != nullptr;
}

TProcessIconAnimation TNullProcess::IconAnimation(int number) const
{
    const Icon* i = find(number);
    return i ? i->animation : TProcessIconAnimation{};
}

std::shared_ptr<IProcess> GetProcess()
{
    return slot().Get();
}

namespace services {
void SetProcessFactory(std::function<std::shared_ptr<IProcess>()> factory)
{
    // An empty function restores the headless default.
    slot().SetFactory(factory ? std::move(factory) : [] { return std::shared_ptr<IProcess>(std::make_shared<TNullProcess>()); });
}
void InstallProcess(std::shared_ptr<IProcess> instance) { slot().Install(std::move(instance)); }
void ReleaseProcess() { slot().Release(); }
}  // namespace services
