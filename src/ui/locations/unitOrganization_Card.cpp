/*
 * Lets the user edit the organization's name, address and logo on working copies kept in the edit
 * fields, m_picture and m_logoStatus. The constructor fills them from GetOrganization(), and OK
 * writes name, address and file name back through Store(), so closing the card by Cancel leaves
 * the organization as it was. A change of the logo goes through SetLogoFile() or ClearLogo(),
 * which set file name, picture and status together and end in showPicture(). showPicture() draws
 * from m_picture in the mode held by m_real and runs again from the event filter when the preview
 * is resized.
 */
#include "unitOrganization_Card.h"

#include "unitLocation_Strings.h"
#include "unitOrganization.h"
#include "unitRES_TextKeeper.h"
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
// One hook for all cards, built at the first call, so it can be set before a card exists.
std::function<QString()>& fileHook()
{
    static std::function<QString()> h;
    return h;
}

// A status without a message of its own gives an empty text, which clears the status line.
QString statusText(int status)
{
    switch (status) {
    case IOrganization::kLogoNoName: return ResText("Нет логотипа");
    case IOrganization::kLogoNotPicture: return ResText("Файл не является изображением");
    case IOrganization::kLogoMissing: return ResText("Файл не найден");
    default: return {};
    }
}
}  // namespace

void TfrmOrganization_Card::SetFileHook(std::function<QString()> hook) { fileHook() = std::move(hook); }

TfrmOrganization_Card::TfrmOrganization_Card(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOrganization_Card"));
    // The texts follow the language switch: the title (string 5301, then the card's own name in
    // brackets) and the status line are set again in retranslate().
    auto* texts = new TTextKeeper(this, [this] { retranslate(); });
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
    // The label grows with the viewport, so a small picture is centred; a larger one keeps its
    // size and is scrolled.
    m_scroll->setWidgetResizable(true);
    m_scroll->setMinimumSize(360, 140);
    // The viewport is watched, not the scroll area, because its size is the room that
    // showPicture() fits the picture into.
    m_scroll->viewport()->installEventFilter(this);

    auto* data = texts->Kept(new QGroupBox(this), "Данные организации");
    auto* dataForm = new QFormLayout(data);
    texts->KeepRow(dataForm, "Наименование", m_name);
    texts->KeepRow(dataForm, "Адрес", m_address);

    auto* logo = texts->Kept(new QGroupBox(this), "Логотип организации");
    auto* logoLayout = new QVBoxLayout(logo);
    auto* fileForm = new QFormLayout;
    logoLayout->addLayout(fileForm);
    texts->KeepRow(fileForm, "Файл с изображением", m_file);
    auto* buttons = new QHBoxLayout;
    auto* change = texts->Kept(new QPushButton(logo), "Изменить");
    auto* clear = texts->Kept(new QPushButton(logo), "Очистить");
    auto* real = texts->Kept(new QPushButton(logo), "Реально");
    auto* fit = texts->Kept(new QPushButton(logo), "Сжать");
    for (QPushButton* b : {change, clear, real, fit}) buttons->addWidget(b);
    buttons->addStretch(1);
    logoLayout->addLayout(buttons);
    logoLayout->addWidget(m_status);

    auto* previewBox = texts->Kept(new QGroupBox(this), "Предварительный просмотр");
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
        // A hook takes the place of the dialog. An empty answer means that nothing was chosen and
        // leaves the present logo alone.
        const QString file = fileHook() ? fileHook()()
                                        : QFileDialog::getOpenFileName(this, ResText("Выбор файла с логотипом"), m_file->text(),
                                                                       QStringLiteral("*.jpg (*.jpg);;*.* (*)"));
        if (!file.isEmpty()) SetLogoFile(file);
    });
    connect(clear, &QPushButton::clicked, this, [this] { ClearLogo(); });
    connect(real, &QPushButton::clicked, this, [this] { SetRealSize(true); });
    connect(fit, &QPushButton::clicked, this, [this] { SetRealSize(false); });
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        // The values are stored before accept(), so a caller that sees the card accepted finds
        // them in the organization already.
        Store();
        accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Without an organization the fields stay empty and the status stays 0.
    if (auto org = GetOrganization()) {
        m_name->setText(org->Name());
        m_address->setText(org->Address());
        m_file->setText(org->ImageFileName());
        m_picture = org->Logo();
        m_logoStatus = org->LogoStatus();
    }
    // Called after m_logoStatus is loaded, because the status line is written from it.
    retranslate();
    if (auto* res = RES_controls()) res->PrepareForm(this);
    showPicture();
}

// The name stays in the field even when the file cannot be read; the status line then says why,
// and OK stores that name all the same.
int TfrmOrganization_Card::SetLogoFile(const QString& fileName)
{
    m_file->setText(fileName.trimmed());
    const int status = TOrganization::ReadLogo(fileName.trimmed(), &m_picture);
    m_logoStatus = status;
    m_status->setText(statusText(status));
    showPicture();
    return status;
}

void TfrmOrganization_Card::ClearLogo()
{
    m_file->clear();
    // A null image is what makes showPicture() empty the preview.
    m_picture = QImage();
    m_logoStatus = IOrganization::kLogoNoName;
    m_status->setText(statusText(IOrganization::kLogoNoName));
    showPicture();
}

void TfrmOrganization_Card::retranslate()
{
    setWindowTitle(locstrings::Text(locstrings::kCompanyCard, "Справочники") + QStringLiteral(" [ ") +
                   ResText("Карточка предприятия") + QStringLiteral(" ]"));
    // The message is looked up again from the status number, since the text shown belongs to the
    // former language.
    m_status->setText(statusText(m_logoStatus));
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
        org->SetImageFileName(m_file->text());
    }
}

// The event is passed on to the base class after the redraw, so the viewport still handles its own
// resize.
bool TfrmOrganization_Card::eventFilter(QObject* watched, QEvent* event)
{
    // The fitted picture follows the preview's size once the layout has given it one.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && !m_real) showPicture();
    return QDialog::eventFilter(watched, event);
}

// Starts from m_picture each time, not from the pixmap on display, so repeated fitting loses no
// quality and the real size can be brought back.
void TfrmOrganization_Card::showPicture()
{
    if (m_picture.isNull()) {
        m_preview->setPixmap(QPixmap());
        return;
    }
    QPixmap pixmap = QPixmap::fromImage(m_picture);
    if (!m_real) {
        // Four pixels are kept free each way, and pictures are only made smaller. A viewport of
        // 360x140 leaves 356x136: a picture of 800x200 becomes 356x89, one of 200x100 is
        // unchanged. A viewport under 4 pixels gives an invalid size and no scaling.
        const QSize room = m_scroll->viewport()->size() - QSize(4, 4);
        if (room.isValid() && (pixmap.width() > room.width() || pixmap.height() > room.height()))
            pixmap = pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    m_preview->setPixmap(pixmap);
}
