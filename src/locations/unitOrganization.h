#pragma once
// IOrganization: the organization card (name, address, logo), created at start-up (row 17) and
// persisted through the configuration section Configuration.Options.Organization, whose properties
// read and write this service.
//
// Read API for reports and windows: Name(), Address(), ImageFileName(), HasLogo(), Logo() (a
// QImage, null without a logo), LogoStatus().
//
// The logo is read only as a picture: the file's content decides the format (not its extension),
// a file above kMaxLogoBytes or a picture above kMaxLogoSide pixels a side is refused.
#include <QImage>
#include <QString>

#include <memory>

class IOrganization {
public:
    // Logo status: 0 loaded, 1 no file name, 2 the file is not a readable picture, 3 no such file.
    enum LogoState { kLogoLoaded = 0, kLogoNoName = 1, kLogoNotPicture = 2, kLogoMissing = 3 };
    static constexpr qint64 kMaxLogoBytes = 16 * 1024 * 1024;
    static constexpr int kMaxLogoSide = 10000;

    virtual ~IOrganization() = default;
    virtual QString Name() const = 0;
    virtual QString Address() const = 0;
    virtual QString ImageFileName() const = 0;
    virtual bool HasLogo() const = 0;
    virtual QImage Logo() const = 0;
    virtual int LogoStatus() const = 0;
    virtual void SetName(const QString& text) = 0;
    virtual void SetAddress(const QString& text) = 0;
    // Trims the name; when it differs from the current one, reloads the logo and sets the status.
    virtual void SetImageFileName(const QString& text) = 0;
};

class TOrganization : public IOrganization {
public:
    // Binds itself to Configuration.Options.Organization; the binding goes with the object.
    TOrganization();
    ~TOrganization() override;

    QString Name() const override { return m_name; }
    QString Address() const override { return m_address; }
    QString ImageFileName() const override { return m_imageFileName; }
    bool HasLogo() const override { return m_status == kLogoLoaded; }
    QImage Logo() const override { return m_logo; }
    int LogoStatus() const override { return m_status; }
    void SetName(const QString& text) override { m_name = text; }
    void SetAddress(const QString& text) override { m_address = text; }
    void SetImageFileName(const QString& text) override;

    // Reads a picture file as the logo is read: the status and, when 0, the picture.
    static int ReadLogo(const QString& fileName, QImage* picture);

private:
    QString m_name, m_address, m_imageFileName;
    QImage m_logo;
    int m_status = kLogoNoName;
};

std::shared_ptr<IOrganization> GetOrganization();

namespace services {
void InstallOrganization(std::shared_ptr<IOrganization> instance);
void ReleaseOrganization();
}  // namespace services
