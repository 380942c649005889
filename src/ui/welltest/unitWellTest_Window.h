#pragma once
// TfrmWellTest_Analysis ("Анализ КВД/КПД"): the well-test quick look of one period of a stored
// measurement (a chart marker's begin and end): the answers, the log-log plot (Δp and the Bourdet
// derivative), the semi-log plot (Horner or MDH) and the producing time tp and the smoothing L,
// whose change redraws at once. The measurement's pressure is reduced once when the window opens;
// the analysis and the pictures come from vorlane_welltest, as the CLI and the report have them.
#include "unitWellTest_Analysis.h"
#include "unitWellTest_Measure.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace welltest {
// A widget that shows one of the plots, drawn by the shared drawing code at its own size.
class TPlotBox : public QWidget {
public:
    using Draw = void (*)(QPainter&, const QRectF&, const TResult&, const QString&);
    TPlotBox(Draw draw, QWidget* parent);
    void Show(const TResult* result, const QString& unit);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Draw m_draw;
    const TResult* m_result = nullptr;
    QString m_unit;
};
}  // namespace welltest

class TfrmWellTest_Analysis : public QDialog {
    Q_OBJECT
public:
    // `heading`: what the period is (the marker's name and times); shown over the answers and on
    // the report page.
    TfrmWellTest_Analysis(const QString& measureFile, std::int64_t beginMs, std::int64_t endMs, const QString& heading,
                          QWidget* parent = nullptr);

    // "Печать": the report area installs it (the measurement's report with this page added); the
    // button stays disabled without it.
    using PrintHook = std::function<void(TfrmWellTest_Analysis& window)>;
    static void SetPrintHook(PrintHook hook);

    // State ------------------------------------------------------------------------------------------
    const QString& MeasureFile() const { return m_measureFile; }
    std::int64_t BeginMs() const { return m_begin; }
    std::int64_t EndMs() const { return m_end; }
    const QString& Heading() const { return m_heading; }
    // 0, or the reading's (measurecode) or the analysis' (welltestcode) failure.
    int Code() const { return m_code; }
    const welltest::TResult& Result() const { return m_result; }
    const QString& PressureUnit() const { return m_pressure.unit; }
    // The answers as shown, one a line (empty lines when the analysis failed: the reason instead).
    QString AnswerText() const;
    QLabel* Answers() const { return m_answers; }
    QDoubleSpinBox* TpField() const { return m_tp; }
    QDoubleSpinBox* SmoothingField() const { return m_smoothing; }
    QComboBox* KindField() const { return m_kind; }
    QWidget* LogLogBox() const { return m_logLog; }
    QWidget* SemiLogBox() const { return m_semiLog; }
    QPushButton* PrintButton() const { return m_print; }
    // Times the analysis ran (opening, then every change of a field).
    int Analyses() const { return m_analyses; }

    // The report page: the heading, the answers and both plots into `area`.
    void DrawPage(QPainter& painter, const QRectF& area) const;

    // Runs the analysis again with the fields' values and redraws.
    void Reanalyse();

private:
    void print();

    QString m_measureFile;
    std::int64_t m_begin, m_end;
    QString m_heading;
    std::optional<welltest::TReducer> m_reduced;
    welltest::TMeasurePressure m_pressure;
    int m_readCode = 0;
    int m_code = 0;
    welltest::TResult m_result;
    int m_analyses = 0;

    QLabel* m_title = nullptr;
    QLabel* m_answers = nullptr;
    QDoubleSpinBox* m_tp = nullptr;
    QDoubleSpinBox* m_smoothing = nullptr;
    QComboBox* m_kind = nullptr;
    welltest::TPlotBox* m_logLog = nullptr;
    welltest::TPlotBox* m_semiLog = nullptr;
    QPushButton* m_print = nullptr;
};
