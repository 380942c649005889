/*
 * Edits a working copy of the organization's name, address and logo file, and writes it back in
 * Store(). The constructor fills the fields from the organization; after that SetLogoFile() and
 * ClearLogo() change just the card's own m_file, m_picture and m_status. Changes of picture or
 * scale end in showPicture(), which draws m_picture again from the full-size image, so switching
 * between the two scales loses no detail.
 */
#include "unitOrganization_Card.h"

#include "unitLocation_Strings.h"
#include "unitOrganization.h"
#include "unitRES_controls.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// One hook is shared by all cards and stays set until it is replaced; setting an empty function
// brings the file dialog back.
std::function<QString()>& fileHook()
{
    static std::function<QString()> h;
    return h;
}

// A status without a message gives an empty text, which wipes an earlier message from the label
// once a picture has been read.
QString statusText(int status)
{
    switch (status) {
    case IOrganization::kLogoNoName: return QStringLiteral("Нет логотипа");
    case IOrganization::kLogoNotPicture: return QStringLiteral("Файл не является изображением");
    case IOrganization::kLogoMissing: return QStringLiteral("Файл не найден");
    default: return {};
    }
}
}  // namespace

void TfrmOrganization_Card::SetFileHook(std::function<QString()> hook) { fileHook() = std::move(hook); }

TfrmOrganization_Card::TfrmOrganization_Card(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOrganization_Card"));
    // The text of string 5301, then the card's own name in brackets.
    setWindowTitle(locstrings::Text(locstrings::kCompanyCard, "Справочники") + QStringLiteral(" [ Карточка предприятия ]"));
    m_name = new QLineEdit(this);
    m_name->setMinimumWidth(320);
    m_address = new QLineEdit(this);
    m_file = new QLineEdit(this);
    m_file->setReadOnly(true);
    m_preview = new QLabel(this);
    m_preview->setAlignment(Qt::AlignCenter);
    m_status = new QLabel(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_preview);
    m_scroll->setWidgetResizable(true);
    m_scroll->setMinimumSize(360, 140);
    // While the constructor runs the viewport does not have its laid-out size yet, so
    // eventFilter() watches it and fits the picture again when the size arrives.
    m_scroll->viewport()->installEventFilter(this);

    auto* data = new QGroupBox(QStringLiteral("Данные организации"), this);
    auto* dataForm = new QFormLayout(data);
    dataForm->addRow(QStringLiteral("Наименование"), m_name);
    dataForm->addRow(QStringLiteral("Адрес"), m_address);

    auto* logo = new QGroupBox(QStringLiteral("Логотип организации"), this);
    auto* logoLayout = new QVBoxLayout(logo);
    auto* fileForm = new QFormLayout;
    fileForm->addRow(QStringLiteral("Файл с изображением"), m_file);
    logoLayout->addLayout(fileForm);
    auto* buttons = new QHBoxLayout;
    auto* change = new QPushButton(QStringLiteral("Изменить"), logo);
    auto* clear = new QPushButton(QStringLiteral("Очистить"), logo);
    auto* real = new QPushButton(QStringLiteral("Реально"), logo);
    auto* fit = new QPushButton(QStringLiteral("Сжать"), logo);
    for (QPushButton* b : {change, clear, real, fit}) buttons->addWidget(b);
    buttons->addStretch(1);
    logoLayout->addLayout(buttons);
    logoLayout->addWidget(m_status);

    auto* previewBox = new QGroupBox(QStringLiteral("Предварительный просмотр"), this);
    auto* previewLayout = new QVBoxLayout(previewBox);
    previewLayout->addWidget(m_scroll);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("_BTNOK"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("_BTNCANCEL"));
    auto* all = new QVBoxLayout(this);
    all->addWidget(data);
    all->addWidget(logo);
    all->addWidget(previewBox, 1);
    all->addWidget(box);

    connect(change, &QPushButton::clicked, this, [this] {
        const QString file = fileHook() ? fileHook()()
                                        : QFileDialog::getOpenFileName(this, QStringLiteral("Выбор файла с логотипом"), m_file->text(),
                                                                       QStringLiteral("*.jpg (*.jpg);;*.* (*)"));
        // An empty name means that the choice was cancelled: the present file, picture and status
        // stay as they are.
        if (!file.isEmpty()) SetLogoFile(file);
    });
    connect(clear, &QPushButton::clicked, this, [this] { ClearLogo(); });
    connect(real, &QPushButton::clicked, this, [this] { SetRealSize(true); });
    connect(fit, &QPushButton::clicked, this, [this] { SetRealSize(false); });
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        // The values are stored before accept(), so the organization already holds them when
        // exec() returns to the caller.
        Store();
        accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The picture and its status are taken as the organization holds them; the file is not read
    // here. Without an organization the fields stay blank.
    if (auto org = GetOrganization()) {
        m_name->setText(org->Name());
        m_address->setText(org->Address());
        m_file->setText(org->ImageFileName());
        m_picture = org->Logo();
        m_status->setText(statusText(org->LogoStatus()));
    }
    if (auto* res = RES_controls()) res->PrepareForm(this);
    showPicture();
}

int TfrmOrganization_Card::SetLogoFile(const QString& fileName)
{
    m_file->setText(fileName.trimmed());
    // The name goes into the field whatever the status turns out to be, so OK stores it even if
    // the file could not be read; the label then tells the reason.
    const int status = TOrganization::ReadLogo(fileName.trimmed(), &m_picture);
    m_status->setText(statusText(status));
    showPicture();
    return status;
}

void TfrmOrganization_Card::ClearLogo()
{
    // The organization is not touched yet. It gets the empty file name when Store() runs, so
    // Cancel still keeps the old logo.
    m_file->clear();
    m_picture = QImage();
    m_status->setText(statusText(IOrganization::kLogoNoName));
    showPicture();
}

void TfrmOrganization_Card::SetRealSize(bool real)
{
    m_real = real;
    showPicture();
}

void TfrmOrganization_Card::Store()
{
    if (auto org = GetOrganization()) {
        org->SetName(m_name->text());
        org->SetAddress(m_address->text());
        // Just the file name is handed over, not the picture the card has in m_picture.
        org->SetImageFileName(m_file->text());
    }
}

bool TfrmOrganization_Card::eventFilter(QObject* watched, QEvent* event)
{
    // The fitted picture follows the preview's size once the layout has given it one.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && !m_real) showPicture();
    // The resize is observed, not consumed: the scroll area still has to handle it to lay out its
    // contents.
    return QDialog::eventFilter(watched, event);
}

void TfrmOrganization_Card::showPicture()
{
    if (m_picture.isNull()) {
        m_preview->setPixmap(QPixmap());
        return;
    }
    QPixmap pixmap = QPixmap::fromImage(m_picture);
    if (!m_real) {
        // Two pixels are left free on each side. A viewport of 360 by 140 leaves 356 by 136, so a
        // picture of 712 by 136 is halved to 356 by 68. A picture that already fits is not
        // enlarged, and a viewport under 4 pixels wide or high gives an invalid size and no
        // scaling.
        const QSize room = m_scroll->viewport()->size() - QSize(4, 4);
        if (room.isValid() && (pixmap.width() > room.width() || pixmap.height() > room.height()))
            pixmap = pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    m_preview->setPixmap(pixmap);
}
