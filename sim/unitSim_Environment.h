#pragma once
// What a virtual gauge's sensors see: a scenario of temperature, pressure and conductivity over
// device time. Noise is a hash of (seed, channel, time), so the same history gives the same values
// every time and recorded images can be rebuilt exactly.
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace vsim {

enum class Scenario { Bench, Wellhead, Downhole, Ramp, Step, File, Buildup };

// The built-in well test ("buildup"): from the scenario's start the well flows for
// kBuildupFlowHours, then it is shut in and the pressure builds up. A well with wellbore storage
// and skin in a reservoir with a sealing fault far off, so the log-log plot shows the storage
// hump, then the radial plateau (0.05 MPa) over more than half a log cycle, and the last hours
// bending where the fault, felt since the flowing period, parts the build-up from Agarwal's time.
inline constexpr double kBuildupFlowHours = 24;
inline constexpr double kBuildupInitialMpa = 12;     // reservoir pressure before the test
inline constexpr double kBuildupMpaPerUnit = 0.1;    // MPa per dimensionless pressure: plateau 0.05 MPa
// Δp (MPa) below the initial pressure at `hours` after the well was opened, flowing at a constant
// rate for ever (the drawdown's unit response).
double buildupDrawdownMpa(double hours);

struct History;

QString scenarioName(Scenario s);
std::optional<Scenario> scenarioByName(const QString& name);

struct Sample {
    double celsius = 20;
    double mpa = 0.1;
    double conductivity = 0;  // percent
};

struct EnvironmentModel {
    Scenario scenario = Scenario::Bench;
    std::uint32_t seed = 1;
    std::int64_t originSec = 0;  // device time the scenario starts from (ramp, step, downhole run)
    // Bench and the start of ramp/step.
    double baseCelsius = 20;
    double baseMpa = 0.1;
    double baseConductivity = 0;
    // Ramp: change per hour; step: change applied at originSec + stepAfterSec.
    double celsiusPerHour = 0;
    double mpaPerHour = 0;
    double stepCelsius = 0;
    double stepMpa = 0;
    std::int64_t stepAfterSec = 0;
    // File: a recorded history replayed from originSec on (no noise of its own: the file is the
    // truth); the path is kept so a saved bench reads it again. Without a history, the base values.
    QString historyPath;
    std::shared_ptr<const History> history;

    Sample at(std::int64_t deviceMs) const;
};

// A deterministic value in [-1, 1) from the seed, a channel and a time.
double noise(std::uint32_t seed, int channel, std::int64_t t);

}  // namespace vsim
