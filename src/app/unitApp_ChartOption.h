#pragma once
// `Vorlane --chart FILE` (or --chart=FILE): after start-up the chart window opens on that
// measurement file instead of the main window; closing it ends the program.
#include <QString>
#include <QStringList>

// The file named by the last --chart option; empty when there is none.
QString FindChartOption(const QStringList& arguments);
// When --chart is given: schedules the chart window and returns true.
bool OpenChartOption(const QStringList& arguments);
