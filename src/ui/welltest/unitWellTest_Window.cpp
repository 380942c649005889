/*
 * Reads the pressure of one measurement period once, then analyses it again whenever a field
 * changes, and presents the outcome as text, two plots and a printable page. The constructor
 * builds the widgets, loads the file and leaves zero or a failure code in m_readCode. Reanalyse
 * turns that and the fields into m_result and m_code, on which the text, the plots, the page and
 * the print button all depend. Printing goes through a hook shared by all these windows; while it
 * is empty the button stays disabled.
 */
#include "unitWellTest_Window.h"

#include "unitRES_controls.h"
#include "unitStorage_MeasureStorageMFD.h"
#include "unitWellTest_Plot.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace welltest {

// The drawing function is passed in, so one widget class serves both the log-log and the semi-log
// plot.
TPlotBox::TPlotBox(Draw draw, QWidget* parent) : QWidget(parent), m_draw(draw)
{
    setMinimumSize(360, 280);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TPlotBox::Show(const TResult* result, const QString& unit)
{
    // Only the pointer is kept, so the result must stay alive as long as the box may paint.
    // update() merely queues the repaint, which then reads whatever the result holds at that
    // moment.
    m_result = result;
    m_unit = unit;
    update();
}

void TPlotBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // With no result, or one with a failure code, the box stays plain white and the reason is left
    // to the answers label.
    if (m_result && m_result->code == 0) m_draw(painter, QRectF(rect()), *m_result, m_unit);
}

}  // namespace welltest

namespace {

TfrmWellTest_Analysis::PrintHook& printHook()
{
    // A static inside the function is built on first use, so the hook can be set even during the
    // start-up of other static objects.
    static TfrmWellTest_Analysis::PrintHook hook;
    return hook;
}

// Why there is nothing to show, for the operator.
QString FailureText(int code)
{
    // Reading and analysis codes arrive through the same int, so the values of the two sets must
    // not overlap; equal case labels would not compile.
    switch (code) {
    case welltest::measurecode::kNoPressure: return QStringLiteral("В измерении нет давления");
    case welltest::welltestcode::kNoData: return QStringLiteral("В диапазоне нет измерений давления");
    case welltest::welltestcode::kBadPeriod: return QStringLiteral("Конец диапазона не позже его начала");
    case welltest::welltestcode::kNoChange: return QStringLiteral("Давление в диапазоне не меняется: укажите вид исследования");
    case welltest::welltestcode::kBadSmoothing: return QStringLiteral("Сглаживание L должно быть больше 0 и не больше 1");
    case welltest::welltestcode::kBadTp: return QStringLiteral("Время работы tp не может быть отрицательным");
    default: break;
    }
    // Codes without a text of their own, such as others from the file loader, are shown by number:
    // 7 would end in "(код 7)".
    return QStringLiteral("Измерение не прочитано (код %1)").arg(code);
}

}  // namespace

// An empty hook switches printing off. A window already open updates its button only at its next
// analysis, which is why print() tests the hook again.
void TfrmWellTest_Analysis::SetPrintHook(PrintHook hook) { printHook() = std::move(hook); }

TfrmWellTest_Analysis::TfrmWellTest_Analysis(const QString& measureFile, std::int64_t beginMs, std::int64_t endMs,
                                             const QString& heading, QWidget* parent)
    : QDialog(parent), m_measureFile(measureFile), m_begin(beginMs), m_end(endMs), m_heading(heading)
{
    setObjectName(QStringLiteral("frmWellTest_Analysis"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setWindowTitle(QStringLiteral("Анализ КВД/КПД"));

    m_title = new QLabel(heading, this);
    m_title->setObjectName(QStringLiteral("Heading"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_answers = new QLabel(this);
    m_answers->setObjectName(QStringLiteral("Answers"));
    m_answers->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_answers->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // tp: 0 is "unknown" (MDH against Δt); L in log cycles.
    m_tp = new QDoubleSpinBox(this);
    m_tp->setObjectName(QStringLiteral("edTp"));
    m_tp->setRange(0, 1000000);
    m_tp->setDecimals(2);
    m_tp->setSingleStep(1);
    // Qt shows this text in place of the number at the range's minimum, here 0, so the unknown
    // state needs no separate control.
    m_tp->setSpecialValueText(QStringLiteral("не задано"));
    m_tp->setSuffix(QStringLiteral(" ч"));
    // Without keyboard tracking the value is reported when editing ends, so typing 125 causes one
    // analysis instead of one for each digit.
    m_tp->setKeyboardTracking(false);
    m_smoothing = new QDoubleSpinBox(this);
    m_smoothing->setObjectName(QStringLiteral("edSmoothing"));
    // The range keeps L above 0 and at most 1, the limits named in the kBadSmoothing text.
    m_smoothing->setRange(0.01, 1);
    m_smoothing->setDecimals(2);
    m_smoothing->setSingleStep(0.05);
    m_smoothing->setValue(welltest::TOptions{}.smoothing);
    m_smoothing->setKeyboardTracking(false);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("cbKind"));
    // Each item carries its enum value as data, which Reanalyse reads back, so the items can be
    // reordered or reworded freely.
    m_kind->addItem(QStringLiteral("По данным"), int(welltest::TTestKind::Auto));
    m_kind->addItem(QStringLiteral("КВД"), int(welltest::TTestKind::Buildup));
    m_kind->addItem(QStringLiteral("КПД"), int(welltest::TTestKind::Drawdown));

    auto* fields = new QHBoxLayout;
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    fields->addWidget(label(QStringLiteral("Вид исследования:"), m_kind));
    fields->addWidget(m_kind);
    fields->addSpacing(12);
    fields->addWidget(label(QStringLiteral("Время работы tp:"), m_tp));
    fields->addWidget(m_tp);
    fields->addSpacing(12);
    fields->addWidget(label(QStringLiteral("Сглаживание L, лог. циклов:"), m_smoothing));
    fields->addWidget(m_smoothing);
    fields->addStretch(1);

    m_logLog = new welltest::TPlotBox(&welltest::DrawLogLog, this);
    m_logLog->setObjectName(QStringLiteral("LogLogPlot"));
    m_semiLog = new welltest::TPlotBox(&welltest::DrawSemiLog, this);
    m_semiLog->setObjectName(QStringLiteral("SemiLogPlot"));
    auto* plots = new QHBoxLayout;
    plots->addWidget(m_logLog, 1);
    plots->addWidget(m_semiLog, 1);

    m_print = new QPushButton(QStringLiteral("Печать"), this);
    m_print->setObjectName(QStringLiteral("btnPrint"));
    m_print->setEnabled(bool(printHook()));
    m_print->setShortcut(QKeySequence::Print);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_print);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_answers);
    layout->addLayout(fields);
    layout->addLayout(plots, 1);
    layout->addLayout(buttons);

    // Connected after the fields have their first values, so filling them triggers no analysis
    // before the file is read; the first one is the call that ends the constructor.
    connect(m_tp, &QDoubleSpinBox::valueChanged, this, [this] { Reanalyse(); });
    connect(m_smoothing, &QDoubleSpinBox::valueChanged, this, [this] { Reanalyse(); });
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] { Reanalyse(); });
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    resize(1200, 760);
    PrepareForm(this);

    // The pressure of the period, reduced once: tp, L and the kind only change the analysis.
    int code = 0;
    const auto vide = mfdfile::LoadAny(measureFile, &code);
    if (!vide || code != 0) {
        // A load that yields nothing but reports code 0 is recorded as kNoData, so m_readCode is
        // non-zero whenever there is no measurement.
        m_readCode = code ? code : welltest::welltestcode::kNoData;
    } else {
        m_reduced.emplace(beginMs, endMs);
        // m_reduced already has a value even if this reading fails, so Reanalyse has to test
        // m_readCode as well.
        m_readCode = welltest::ReadPressure(*vide, *m_reduced, &m_pressure);
    }
    // Also needed after a failed reading, since this is what puts the failure text into the label.
    Reanalyse();
}

void TfrmWellTest_Analysis::Reanalyse()
{
    ++m_analyses;
    if (m_readCode != 0 || !m_reduced) {
        m_code = m_readCode;
        // The result is cleared and given the failure code, so the plots turn blank and no earlier
        // numbers remain.
        m_result = welltest::TResult{};
        m_result.code = m_code;
    } else {
        welltest::TOptions o;
        o.kind = welltest::TTestKind(m_kind->currentData().toInt());
        o.tpHours = m_tp->value();
        o.smoothing = m_smoothing->value();
        m_result = welltest::Analyse(*m_reduced, o);
        m_code = m_result.code;
    }
    m_answers->setText(AnswerText());
    // The address is the same each time, but the call is still needed: it passes the unit and
    // queues the repaint.
    m_logLog->Show(&m_result, m_pressure.unit);
    m_semiLog->Show(&m_result, m_pressure.unit);
    m_print->setEnabled(bool(printHook()) && m_code == 0);
}

QString TfrmWellTest_Analysis::AnswerText() const
{
    // A failure text replaces the answer lines entirely, so numbers are shown only for code 0.
    if (m_code != 0) return FailureText(m_code);
    return welltest::AnswerLines(m_result, m_pressure.unit).join(QLatin1Char('\n'));
}

void TfrmWellTest_Analysis::DrawPage(QPainter& painter, const QRectF& area) const
{
    // Draws from the stored result without analysing again, so the page matches what the window
    // shows.
    welltest::DrawAnalysisPage(painter, area, m_result, m_pressure.unit, m_heading);
}

void TfrmWellTest_Analysis::print()
{
    if (m_code != 0 || !printHook()) return;
    // The hook receives the window itself and can paint the page through DrawPage on a painter and
    // area of its choosing.
    printHook()(*this);
}
