#pragma once
// TZORV_Resource: the actions of the gauge family's measurement list (load, edit, delete, show,
// group, send, sort, layouts) with their captions and pictures. The list view that shows the
// measurements installs a handler per action; triggering an action without a handler, or whose
// handler's owner is gone, does nothing.
//
//     TZORV_Resource res;
//     res.SetHandler(TZORV_Resource::MeasureEdit, this, [this] { EditCurrent(); });
//     toolbar->addAction(res.actMeasureEdit);
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>

class QAction;

class TZORV_Resource : public QObject {
    Q_OBJECT
public:
    enum TAction {
        MeasureAdd,
        MeasureAddDevice,
        MeasureAddFlash,
        MeasureAddShare,
        MeasureEdit,
        MeasureDelete,
        MeasureShow,
        MeasureGroup,
        MeasureUnGroup,
        MeasureSend,
        MeasureSendArchive,
        MeasureSendSystem,
        MeasureSortBy,
        MeasureOrderBy,
        MeasureOrderByAsc,
        MeasureOrderByDesc,
        MeasureVideGrid,
        MeasureVideExtGrid,
        MeasureVideTumbnail,
        ActionCount
    };

    explicit TZORV_Resource(QObject* parent = nullptr);
    ~TZORV_Resource() override;

    // Installs the handler of an action; `owner` is the object the handler works on (usually the
    // list view): once it is destroyed the action has no handler. An empty handler removes it.
    void SetHandler(TAction action, QObject* owner, std::function<void()> handler);
    void ClearHandler(TAction action);
    bool HasHandler(TAction action) const;

    QAction* Action(TAction action) const { return m_actions[action]; }
    // The built-in caption of an action and the action image index it shows (-1: none).
    static const char* BuiltinCaption(TAction action);
    static int ImageIndex(TAction action);
    // The object name of an action ("actMeasureEdit", ...).
    static const char* ActionName(TAction action);
    // Sets the captions again in the current language.
    void Retranslate();

    QAction* const actMeasureAdd;
    QAction* const actMeasureAddDevice;
    QAction* const actMeasureAddFlash;
    QAction* const actMeasureAddShare;
    QAction* const actMeasureEdit;
    QAction* const actMeasureDelete;
    QAction* const actMeasureShow;
    QAction* const actMeasureGroup;
    QAction* const actMeasureUnGroup;
    QAction* const actMeasureSend;
    QAction* const actMeasureSendArchive;
    QAction* const actMeasureSendSystem;
    QAction* const actMeasureSortBy;
    QAction* const actMeasureOrderBy;
    QAction* const actMeasureOrderByAsc;
    QAction* const actMeasureOrderByDesc;
    QAction* const actMeasureVideGrid;
    QAction* const actMeasureVideExtGrid;
    QAction* const actMeasureVideTumbnail;

private:
    struct THandler {
        QPointer<QObject> owner;
        bool ownerGiven = false;
        std::function<void()> run;
    };
    void Run(TAction action);

    std::array<QAction*, ActionCount> m_actions{};
    std::array<THandler, ActionCount> m_handlers{};
};
