/*
 * Supplies bodies for the four life-cycle methods of the measurement list's base class, each of
 * which throws std::logic_error, so a family's view that lacks one fails at its first call with a
 * text naming the method and ClassName().
 */
#include "unitMeasureDataVide.h"

#include <stdexcept>

namespace {
[[noreturn]] void notOverridden(const char* operation, const QString& className)
{
    throw std::logic_error(QStringLiteral("TMeasureDataVide.%1 not override %2")
                               .arg(QString::fromLatin1(operation), className)
                               .toStdString());
}
}  // namespace

TMeasureDataVide::TMeasureDataVide(QWidget* parent) : QWidget(parent) {}
TMeasureDataVide::~TMeasureDataVide() = default;

void TMeasureDataVide::Make() { notOverridden("Make", ClassName()); }
void TMeasureDataVide::TearDown() { notOverridden("TearDown", ClassName()); }
void TMeasureDataVide::Open(const TMeasureDataVideDevice&) { notOverridden("Open", ClassName()); }
void TMeasureDataVide::Close() { notOverridden("Close", ClassName()); }
