#pragma once
// The message boxes the device windows show: error and information, and the logged error box that
// also appends its text to the dead log. Tests (and the off-screen platforms, where nobody could
// close a modal box) take the boxes through a hook instead.
#include <QString>

#include <functional>

class QWidget;

namespace uibox {

enum class Kind { Error, Information };
using Hook = std::function<void(Kind kind, const QString& text)>;

// Replaces the boxes (an empty hook brings the real ones back).
void SetHook(Hook hook);

// Shows the box: caption "Ошибка" or "Информация" from the string table, one OK button. Without a
// hook on the off-screen platforms the text goes to stderr.
void Show(Kind kind, const QString& text, QWidget* parent = nullptr);

// The error box, then an entry in the dead log naming the place by `placeId`.
void ShowLoggedError(const QString& text, const QString& placeId, QWidget* parent = nullptr);

// "Ошибка в работе", a carriage return, "Код: " and the code (texts translated).
QString WorkErrorText(int code);

}  // namespace uibox
