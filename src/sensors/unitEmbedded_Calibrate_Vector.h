#pragma once
// The vector table: a family of two-variable polynomials P(p, t) chosen by region, for pressure
// with temperature compensation. The gauge sends its parameters and coefficients as channel 1
// pairs; Prepare lays them out as a matrix (row 0 the region lines, rows 1.. the polynomials).
#include "unitEmbedded_Calibrate.h"

#include <QString>

#include <vector>

class TCalibrateTableVector : public TCustomCalibrateTable {
public:
    TCalibrateTableVector() = default;
    const char* ClassName() const override { return "TCalibrateTableVector"; }

    // Channel 0: every pair appends a row. Channel 1 and up: pair j goes to row j (appended with
    // key 0 when missing); the first ten pairs carry counts as their key, from the eleventh on a
    // pair is an IEEE-754 double (low 32 bits the key, high 32 bits the value). Then Prepare.
    void MergeChannel(std::uint16_t localeUID, const TCalibratePointList& pairs) override;
    // Builds the matrix; parameters out of range leave the table empty (offset 0, no matrix) and
    // PrepareError() says why.
    void Prepare() override;
    // Inputs 0 (pressure reading) and 1 (temperature reading), both unsigned; the result is the
    // polynomial's value less the offset, limited to 0 .. 4294967295. Always answers true.
    bool Calculate(TCalibrateInput& input) const override;

    double Offset = 0.0;
    int COUNT_LINE = 0;
    int COUNT_POLY = 0;
    int SIZE_POLY = 0;
    int POWER_POLY_P = 0;
    int POWER_POLY_PT = 0;
    std::vector<std::vector<double>> Matrix;

    // The message of the last failed Prepare ("COUNT_LINE == 1. Minumum = 2"), empty after success.
    const QString& PrepareError() const { return m_prepareError; }

    // The value of one polynomial (matrix row `row`, 1-based) at (p, t); 0 for a row that does not
    // exist or holds fewer coefficients than the powers need.
    double Polynomial(int row, double p, double t) const;

private:
    QString m_prepareError;
};
