#pragma once
// TDictionaryMeasureArea: what the dictionary does with its focused device - the device-type
// registry's entry of the device's model makes that family's measurement list, which is placed in
// the main window's measurement area; a device of the same model is handed to the list shown, and
// 100 ms after the focus settles the list (re)lists the device's measurements. Its change notices
// restart the dictionary's counting.
#include "unitMeasureDataVide.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class TfrmMain;
class TDictionaryView;
struct TDictionaryItem;

class TDictionaryMeasureArea : public QObject {
    Q_OBJECT
public:
    // Makes the list of a model (null: the model has none). Default: the registry's entry.
    using TListFactory = std::function<TMeasureDataVide*(const TEGUID& model)>;

    // `window` may be null (tests): the list is then kept as a free widget.
    TDictionaryMeasureArea(TDictionaryView& dictionary, TfrmMain* window, QObject* parent = nullptr);
    ~TDictionaryMeasureArea() override;

    void SetListFactory(TListFactory factory) { m_factory = std::move(factory); }
    static TMeasureDataVide* RegistryList(const TEGUID& model);

    // The dictionary's focus changed to this item (null or a model: the list closes).
    void Focused(const TDictionaryItem* item);
    void CloseList();
    TMeasureDataVide* List() const { return m_list; }
    // Runs the pending (re)listing at once (tests, the screens).
    void Flush();

private:
    void openPending();

    TDictionaryView& m_dictionary;
    QPointer<TfrmMain> m_window;
    QPointer<TMeasureDataVide> m_list;
    TEGUID m_model;
    TMeasureDataVideDevice m_pending;
    QTimer m_timer;
    TListFactory m_factory;
};
