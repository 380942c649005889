/*
 * Keeps the organization card in memory and lets the configuration section read and write it
 * through two callbacks selected by field number. A new image file name, from the configuration or
 * from a direct caller, loads the picture at once and stores it together with its status, so the
 * getters only hand out what is in memory. One service slot, given a factory for TOrganization,
 * stands behind GetOrganization, InstallOrganization and ReleaseOrganization.
 */
#include "unitOrganization.h"

#include "unitConfig_Sections.h"
#include "unitCore_Service.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

TOrganization::TOrganization()
{
    TOrganizationBinding binding;
    // Both callbacks capture this, so they must not outlive the object; the destructor replaces
    // them with an empty binding.
    binding.get = [this](int field) -> QString {
        switch (field) {
        case TOrganizationBinding::kName: return m_name;
        case TOrganizationBinding::kAddress: return m_address;
        case TOrganizationBinding::kImageFileName: return m_imageFileName;
        default: return {};
        }
    };
    binding.set = [this](int field, const QString& value) {
        switch (field) {
        case TOrganizationBinding::kName: SetName(value); break;
        case TOrganizationBinding::kAddress: SetAddress(value); break;
        case TOrganizationBinding::kImageFileName: SetImageFileName(value); break;
        default: break;
        }
    };
    TConfigItemOrganization::SetBinding(std::move(binding));
}

TOrganization::~TOrganization() { TConfigItemOrganization::SetBinding({}); }

void TOrganization::SetImageFileName(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == m_imageFileName) return;
    m_imageFileName = trimmed;
    m_logo = QImage();
    m_status = ReadLogo(m_imageFileName, &m_logo);
}

int TOrganization::ReadLogo(const QString& fileName, QImage* picture)
{
    if (picture) *picture = QImage();
    if (fileName.trimmed().isEmpty()) return kLogoNoName;
    const QFileInfo info(fileName);
    if (!info.exists()) return kLogoMissing;
    if (!info.isFile() || info.size() > kMaxLogoBytes) return kLogoNotPicture;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return kLogoNotPicture;
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    // The dimensions are checked before decoding, so an oversized picture costs no pixel memory. A
    // side of 10000 passes and 10001 is refused; a format that cannot tell its size in advance is
    // refused as well.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxLogoSide || size.height() > kMaxLogoSide) return kLogoNotPicture;
    QImage image;
    if (!reader.read(&image) || image.isNull()) return kLogoNotPicture;
    if (picture) *picture = std::move(image);
    return kLogoLoaded;
}

namespace {
TServiceSlot<IOrganization>& slot()
{
    static TServiceSlot<IOrganization> s([] { return std::make_shared<TOrganization>(); });
    return s;
}
}  // namespace

std::shared_ptr<IOrganization> GetOrganization() { return slot().Get(); }

namespace services {
void InstallOrganization(std::shared_ptr<IOrganization> instance) { slot().Install(std::move(instance)); }
void ReleaseOrganization() { slot().Release(); }
}  // namespace services
