#include "unitSchemes_Library.h"

#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitEmbedded_Sheme_Manager.h"
#include "unitSchemes_Texts.h"

#include "unitCore_SystemLocale.h"
#include "unitRES_controls.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString tr8(const char* text)
{
    const QString t = QString::fromUtf8(text);
    const std::shared_ptr<ISystemLocale> locale = GetSystemLocale();
    return locale ? locale->Translate(t) : t;
}

}  // namespace

TfrmShemeLibrary::TfrmShemeLibrary(IApplicationEmbeddedShemes& library, bool choose, QWidget* parent)
    : QDialog(parent), m_library(library)
{
    setWindowTitle(tr8("Библиотека схем работы"));
    auto* v = new QVBoxLayout(this);
    kinds = new QComboBox(this);
    for (int i = 0; i < library.KindCount(); ++i)
        if (const TEmbeddedShemeIdentify* k = library.Kind(i)) kinds->addItem(k->Name);
    v->addWidget(kinds);
    auto* body = new QHBoxLayout;
    schemes = new QListWidget(this);
    tasks = new QTableWidget(0, 2, this);
    tasks->setHorizontalHeaderLabels({tr8("№"), tr8("Параметры")});
    tasks->verticalHeader()->hide();
    tasks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tasks->setSelectionBehavior(QAbstractItemView::SelectRows);
    tasks->horizontalHeader()->setStretchLastSection(true);
    body->addWidget(schemes, 1);
    body->addWidget(tasks, 2);
    v->addLayout(body, 1);
    auto* buttons = new QHBoxLayout;
    createButton = new QPushButton(tr8("Создать"), this);
    addTaskButton = new QPushButton(tr8("Добавить задание"), this);
    editTaskButton = new QPushButton(tr8("Изменить задание"), this);
    deleteTaskButton = new QPushButton(tr8("Удалить задание"), this);
    checkButton = new QPushButton(tr8("Проверить"), this);
    deleteButton = new QPushButton(tr8("Удалить схему"), this);
    for (QPushButton* b : {createButton, addTaskButton, editTaskButton, deleteTaskButton, checkButton, deleteButton})
        buttons->addWidget(b);
    buttons->addStretch(1);
    if (choose) {
        auto* ok = new QPushButton(tr8("OK"), this);
        ok->setObjectName(QStringLiteral("_BTNOK"));
        auto* cancel = new QPushButton(tr8("Отмена"), this);
        cancel->setObjectName(QStringLiteral("_BTNCANCEL"));
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        connect(ok, &QPushButton::clicked, this, [this] { if (CurrentSheme()) accept(); });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    } else {
        auto* close = new QPushButton(tr8("Закрыть"), this);
        close->setObjectName(QStringLiteral("_BTNCLOSE"));
        buttons->addWidget(close);
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
    }
    v->addLayout(buttons);

    connect(kinds, &QComboBox::currentIndexChanged, this, [this](int i) { SelectKind(i); });
    connect(schemes, &QListWidget::currentRowChanged, this, [this] { fillTasks(); });
    connect(createButton, &QPushButton::clicked, this, [this] { createSheme(); });
    connect(addTaskButton, &QPushButton::clicked, this, [this] {
        if (TEmbeddedSheme* s = CurrentSheme()) {
            s->EditQuery(nullptr);
            fillTasks();
        }
    });
    connect(editTaskButton, &QPushButton::clicked, this, [this] {
        TEmbeddedSheme* s = CurrentSheme();
        const int row = tasks->currentRow();
        if (s && row >= 0) {
            s->EditQuery(s->Queries().Item(row));
            fillTasks();
        }
    });
    connect(deleteTaskButton, &QPushButton::clicked, this, [this] {
        TEmbeddedSheme* s = CurrentSheme();
        const int row = tasks->currentRow();
        if (s && row >= 0) {
            s->DeleteQuery(s->Queries().Item(row));
            fillTasks();
        }
    });
    connect(checkButton, &QPushButton::clicked, this, [this] {
        if (TEmbeddedSheme* s = CurrentSheme()) s->Check();
    });
    connect(deleteButton, &QPushButton::clicked, this, [this] {
        if (TEmbeddedSheme* s = CurrentSheme()) {
            m_library.DeleteSheme(s);
            Refresh();
        }
    });
    resize(760, 420);
    PrepareForm(this);
    SelectKind(kinds->currentIndex());
}

void TfrmShemeLibrary::SelectKind(int index)
{
    if (index != kinds->currentIndex()) {
        kinds->setCurrentIndex(index);  // comes back here through the signal
        return;
    }
    Refresh();
}

void TfrmShemeLibrary::Refresh()
{
    const TEmbeddedShemeIdentify* kind = m_library.Kind(kinds->currentIndex());
    schemes->clear();
    for (int i = 0; i < m_library.ShemeCount(); ++i) {
        TEmbeddedSheme* s = m_library.Sheme(i);
        if (!s || !kind || !s->Kind() || s->Kind()->Identifier != kind->Identifier) continue;
        auto* item = new QListWidgetItem(s->Name.isEmpty() ? s->FileName : s->Name, schemes);
        item->setToolTip(s->Description);
        item->setData(Qt::UserRole, i);
    }
    if (schemes->count() > 0) schemes->setCurrentRow(0);
    fillTasks();
}

TEmbeddedSheme* TfrmShemeLibrary::CurrentSheme() const
{
    const QListWidgetItem* item = schemes->currentItem();
    return item ? m_library.Sheme(item->data(Qt::UserRole).toInt()) : nullptr;
}

void TfrmShemeLibrary::fillTasks()
{
    auto* s = dynamic_cast<TEDeviceZORVSheme*>(CurrentSheme());
    const int count = s ? s->Queries().Count() : 0;
    tasks->setRowCount(count);
    for (int i = 0; i < count; ++i) {
        const TEDeviceZORVQuery* t = s->Task(i);
        tasks->setItem(i, 0, new QTableWidgetItem(QString::number(i + 1)));
        tasks->setItem(i, 1, new QTableWidgetItem(t ? zorvtask::GridLine2(t->Record, i + 1) : QStringLiteral("NIL")));
    }
    const bool any = s != nullptr;
    for (QPushButton* b : {addTaskButton, editTaskButton, deleteTaskButton, checkButton, deleteButton}) b->setEnabled(any);
}

void TfrmShemeLibrary::createSheme()
{
    const TEmbeddedShemeIdentify* kind = m_library.Kind(kinds->currentIndex());
    if (!kind) return;
    bool ok = false;
    const QString name = QInputDialog::getText(this, tr8("Создать"), tr8("Название"), QLineEdit::Normal, QString(), &ok);
    if (!ok || name.trimmed().isEmpty()) return;
    m_library.CreateSheme(kind->Identifier, name.trimmed(), QString());
    Refresh();
}

void InstallShemeLibraryWindow()
{
    if (const std::shared_ptr<IApplicationEmbeddedShemes> library = GetApplicationEmbeddedShemes()) {
        TShemeWindowHooks hooks;
        hooks.open = [](IApplicationEmbeddedShemes& lib) {
            TfrmShemeLibrary window(lib, false, QApplication::activeWindow());
            window.exec();
        };
        hooks.choose = [](IApplicationEmbeddedShemes& lib, const TEGUID& kindId) -> TEmbeddedSheme* {
            TfrmShemeLibrary window(lib, true, QApplication::activeWindow());
            for (int i = 0; i < lib.KindCount(); ++i)
                if (lib.Kind(i) && lib.Kind(i)->Identifier == kindId) window.SelectKind(i);
            return window.exec() == QDialog::Accepted ? window.CurrentSheme() : nullptr;
        };
        library->SetWindowHooks(std::move(hooks));
    }
}
