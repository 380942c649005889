#pragma once
// The splash steps of the start-up: a step number counts from 1 to 500; a step with a text shows it
// on the splash; a step with an action performs it. An exception from a step is shown and ends the
// counting; the program still runs.
#include <QString>

#include <functional>
#include <vector>

struct TSplashStep {
    int number;
    QString text;                  // empty: nothing shown
    std::function<void()> action;  // empty: nothing done
};

// The program's steps (1 "Initalization" ... 200 "Create devices system").
std::vector<TSplashStep> SplashSteps();

// The progress icons registered at step 3, by number, with their animations.
void RegisterProgressIcons();

constexpr int kLastSplashStep = 500;

// Runs the steps; returns the number of the step that failed, or 0 when all ran.
int RunSplashSteps(const std::vector<TSplashStep>& steps, const std::function<void(const QString&)>& show,
                   const std::function<void(const QString&)>& onError);
