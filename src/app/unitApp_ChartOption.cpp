/*
 * Picks the chart file out of the arguments and, when there is one, queues the opening of its
 * window for the event loop.
 */
#include "unitApp_ChartOption.h"

#include "unitApp_Splash.h"
#include "unitEDevice_MFD_ZORV_Dialog_ChartView.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

QString FindChartOption(const QStringList& arguments)
{
    QString file;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // A trailing --chart without a file is passed over here and leaves an earlier choice
        // standing.
        if (a == QLatin1String("--chart") && i + 1 < arguments.size()) file = arguments[++i];
        else if (a.startsWith(QLatin1String("--chart="))) file = a.mid(8);
    }
    return file;
}

bool OpenChartOption(const QStringList& arguments)
{
    const QString file = FindChartOption(arguments);
    if (file.isEmpty()) return false;
    QTimer::singleShot(0, qApp, [file] {
        splash::Close();
        auto* w = new TfrmEDevice_MFD_ZORV_Dialog_ChartView(QFileInfo(file).absoluteFilePath());
        // Closing has to delete the window, because its destroyed signal ends the program.
        w->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(w, &QObject::destroyed, qApp, &QCoreApplication::quit);
        w->show();
    });
    return true;
}
