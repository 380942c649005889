#pragma once
// Whether the program is ending. Qt delivers the program's own quit and the end of the user's
// session alike as a quit event to the application object, which then closes every window; a
// window that would ask before closing (the chart window's "Закончить работу с графиком?") closes
// without asking while the program is ending. QCoreApplication::closingDown() does not tell it:
// it only turns true once the application object is being destroyed, after the windows are gone.
class QCoreApplication;

namespace programend {

// True from the moment the application object receives its quit until a window refuses to close
// (the program then goes on).
bool IsEnding();

// Watches `app` for its quit. The program calls it once after making the application object.
void Watch(QCoreApplication& app);

// Tests: forget an ending that was not followed by the end of the process.
void Reset();

}  // namespace programend
