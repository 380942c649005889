#pragma once
// The screens tour's registry. A window family adds its screens in a file screens_<family>.cpp in
// this folder (they register themselves) and names the libraries it needs in screens_<family>.cmake
// (`list(APPEND VORLANE_SCREENS_LIBS ...)`), so families never edit a shared file:
//
//   VORLANE_SCREEN(screenAbout, "main_about", "The about box")
//   {
//       return new TSTD_AboutBox(nullptr);   // the tool shows it, grabs it, deletes it
//   }
//
// A maker builds one window in one state and returns the top-level widget to grab (or null when
// the screen cannot be made: the tour then fails). The tool owns the returned widget.
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace vsim {
class SimControl;
}

struct TScreenContext {
    // The virtual gauge bench the program runs on (null when the tour runs without one).
    std::shared_ptr<vsim::SimControl> bench;
    // The measurement store's Data folder (filled by the demo road before the tour).
    QString dataFolder;
    // Processes events for `ms` milliseconds (lets windows lay out, timers fire, gauges answer).
    void Settle(int ms = 200) const;
    // Processes events until `done` answers true or `ms` have passed; true when done.
    bool WaitFor(const std::function<bool()>& done, int ms = 5000) const;

    // Set by a maker: grab the screen area of the window together with the visible pop-up menus
    // (an open menu is a window of its own) instead of the window alone.
    bool grabWithPopups = false;
    // Set by a maker: runs after the grab, before the widget is deleted (close menus, release
    // gauges, ...).
    std::function<void()> cleanup;
    // Set by a maker: why the screen could not be made (with a null widget).
    QString failure;
};

using TScreenMaker = std::function<QWidget*(TScreenContext&)>;

struct TScreen {
    QString name;         // the PNG's base name: <family>_<window>[_<state>]
    QString description;  // one line for index.html
    TScreenMaker make;
};

class TScreenRegistry {
public:
    static TScreenRegistry& instance();
    bool add(TScreen screen);
    const std::vector<TScreen>& screens() const { return m_screens; }

private:
    std::vector<TScreen> m_screens;
};

#define VORLANE_SCREEN(id, name, description)                                                           \
    static QWidget* id(TScreenContext& ctx);                                                            \
    [[maybe_unused]] static const bool id##_registered =                                                \
        TScreenRegistry::instance().add({QStringLiteral(name), QStringLiteral(description), &id});      \
    static QWidget* id([[maybe_unused]] TScreenContext& ctx)
