#pragma once
// IProcess: the application-wide waiting panel shown while a long operation runs on the main
// thread (two texts, icons, an optional progress bar and abort button). Core holds the interface,
// its parameter record and a headless implementation (TNullProcess) that keeps the record and the
// abort flag; the panel itself is a widget and lives in src/ui, installed with
// services::SetProcessFactory() or services::InstallProcess().
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Colours are 0x00BBGGRR. Values with the top bit set name a system colour (the Windows
// convention 0x80000000 | COLOR_xxx) that the panel resolves from its palette.
using TColorRef = std::uint32_t;
namespace syscolor {
constexpr TColorRef kWindow = 0x80000005;       // COLOR_WINDOW
constexpr TColorRef kWindowFrame = 0x80000006;  // COLOR_WINDOWFRAME
constexpr TColorRef kWindowText = 0x80000008;   // COLOR_WINDOWTEXT
constexpr bool IsSystem(TColorRef c) { return (c & 0x80000000u) != 0; }
}  // namespace syscolor
constexpr TColorRef RGBColor(int r, int g, int b)
{
    return TColorRef(r & 0xFF) | (TColorRef(g & 0xFF) << 8) | (TColorRef(b & 0xFF) << 16);
}

// What the panel shows (tagProcessParams).
struct TProcessParams {
    TColorRef background = syscolor::kWindow;
    TColorRef frame = syscolor::kWindowFrame;
    TColorRef text = syscolor::kWindowText;
    QString caption = QString::fromUtf8("Выполнение длительной операции\rПодождите, пожалуйста…");
    QString subtext;
    int staticIcon = -1;    // registered icon number, -1 none
    int animatedIcon = -1;  // registered icon number, -1 none
    TColorRef barColor = RGBColor(183, 199, 215);
    TColorRef barFrameColor = RGBColor(86, 85, 85);
    int minimum = 0;
    int maximum = -1;  // -1 hides the bar
    int position = 0;
    QString abortCaption = QString::fromUtf8("Прервать");
    bool abortButton = false;

    bool operator==(const TProcessParams&) const = default;
};

// How a registered icon moves: mode 1 circling, 2 blinking, anything else still.
struct TProcessIconAnimation {
    int mode = 0;
    int periodMs = 0;
    int radius = 0;
    int stepDegrees = 0;
    int x = 0;
    int y = 0;

    static constexpr int kCircling = 1;
    static constexpr int kBlinking = 2;
    bool operator==(const TProcessIconAnimation&) const = default;
};

class IProcess {
public:
    virtual ~IProcess() = default;

    // Registers the named picture under `number`; false (and nothing registered) when it cannot
    // be loaded.
    virtual bool RegisterIcon(int number, const QString& name) = 0;
    virtual void SetIconAnimation(int number, const TProcessIconAnimation& animation) = 0;
    virtual void Show() = 0;
    virtual void ShowWith(const TProcessParams& params) = 0;
    virtual void SetCaption(const QString& text) = 0;
    virtual void SetSubText(const QString& text) = 0;
    virtual void Reset() = 0;
    virtual void SetParams(const TProcessParams& params) = 0;
    virtual TProcessParams GetParams() const = 0;
    // position := min(max(position + n, minimum), maximum); then show.
    virtual void Step(int n) = 0;
    virtual void Hide() = 0;
    // Whether the abort button was clicked since the last call; the call clears the flag.
    virtual bool TakeAbortClicked() = 0;
};

// The headless panel: keeps the record, the registered icon names and the abort flag, shows
// nothing. Used by the CLI, the tests and until the widget panel is installed.
class TNullProcess : public IProcess {
public:
    bool RegisterIcon(int number, const QString& name) override;
    void SetIconAnimation(int number, const TProcessIconAnimation& animation) override;
    void Show() override { m_shown = true; }
    void ShowWith(const TProcessParams& params) override;
    void SetCaption(const QString& text) override;
    void SetSubText(const QString& text) override;
    void Reset() override { m_params = TProcessParams{}; }
    void SetParams(const TProcessParams& params) override { m_params = params; }
    TProcessParams GetParams() const override { return m_params; }
    void Step(int n) override;
    void Hide() override { m_shown = false; }
    bool TakeAbortClicked() override;

    bool IsShown() const { return m_shown; }
    bool HasIcon(int number) const;
    TProcessIconAnimation IconAnimation(int number) const;
    // Lets a test (or a CLI prompt) play the operator who clicks "Прервать".
    void ClickAbort() { m_abortClicked = true; }

private:
    struct Icon {
        int number;
        QString name;
        TProcessIconAnimation animation;
    };
    const Icon* find(int number) const;

    TProcessParams m_params;
    std::vector<Icon> m_icons;
    bool m_shown = false;
    bool m_abortClicked = false;
};

// The step arithmetic every implementation shares.
inline int ProcessStepPosition(const TProcessParams& p, int n)
{
    long long pos = (long long)p.position + n;
    if (pos < p.minimum) pos = p.minimum;
    if (pos > p.maximum) pos = p.maximum;
    return int(pos);
}

std::shared_ptr<IProcess> GetProcess();

namespace services {
// The factory GetProcess() uses on first use (default: TNullProcess). The program sets the widget
// panel's factory before its start-up list runs.
void SetProcessFactory(std::function<std::shared_ptr<IProcess>()> factory);
void InstallProcess(std::shared_ptr<IProcess> instance);
void ReleaseProcess();
}  // namespace services
