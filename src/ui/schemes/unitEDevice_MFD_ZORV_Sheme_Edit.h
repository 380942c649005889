#pragma once
// The task editor wizard of a gauge-family scheme: start condition, channels, stop condition, break
// condition; the side panel shows the task's description (or what is wrong with it) after every
// change, and "Далее >" stays disabled while the task has an error.
#include "unitWizard.h"

#include "unitEDevice_MFD_ZORV_Sheme.h"

#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QRadioButton;
class QSpinBox;

// A value with a unit chosen from a list (the unit's list index + 1 is its code).
struct TUnitEdit {
    QSpinBox* value = nullptr;
    QComboBox* unit = nullptr;
    QWidget* box = nullptr;
    void SetEnabled(bool on);
    int Unit() const;
    void SetUnit(int code);
};

class TfrmEDevice_MFD_ZORV_Sheme_Edit : public TWizardDialog {
    Q_OBJECT
public:
    // `task` is edited in place (not owned); cancel writes back the record taken here.
    explicit TfrmEDevice_MFD_ZORV_Sheme_Edit(TEDeviceZORVQuery& task, QWidget* parent = nullptr);

    bool IsNewTask() const { return m_isNew; }
    // The task built from the controls again (the editor does it after every change).
    void Rebuild();
    // The side panel's text as plain lines (headings unmarked, tabs as four spaces).
    QString InfoText() const;
    bool HasError() const { return m_error; }

    // Page 1.
    QRadioButton* startAtOnce = nullptr;
    QRadioButton* startDelay = nullptr;
    TUnitEdit startDelayEdit;
    QCheckBox* startT = nullptr;
    QRadioButton* startTAbove = nullptr;
    QRadioButton* startTBelow = nullptr;
    TUnitEdit startTEdit;
    QCheckBox* startP = nullptr;
    QRadioButton* startPAbove = nullptr;
    QRadioButton* startPBelow = nullptr;
    TUnitEdit startPEdit;
    QRadioButton* startAnd = nullptr;
    QRadioButton* startOr = nullptr;
    // Page 2.
    TUnitEdit period;
    QListWidget* measureList = nullptr;
    QListWidget* writeList = nullptr;
    // Page 3.
    QRadioButton* stopForever = nullptr;
    QRadioButton* stopCycles = nullptr;
    QRadioButton* stopDuration = nullptr;
    QSpinBox* cycles = nullptr;
    TUnitEdit duration;
    QRadioButton* stopExitFinish = nullptr;
    QRadioButton* stopExitNext = nullptr;
    QRadioButton* stopExitGoto = nullptr;
    QSpinBox* stopExitNumber = nullptr;
    // Page 4.
    QCheckBox* breakT = nullptr;
    QRadioButton* breakTAbove = nullptr;
    QRadioButton* breakTBelow = nullptr;
    TUnitEdit breakTEdit;
    QCheckBox* breakP = nullptr;
    QRadioButton* breakPAbove = nullptr;
    QRadioButton* breakPBelow = nullptr;
    TUnitEdit breakPEdit;
    QRadioButton* breakAnd = nullptr;
    QRadioButton* breakOr = nullptr;
    QRadioButton* breakExitFinish = nullptr;
    QRadioButton* breakExitNext = nullptr;
    QRadioButton* breakExitGoto = nullptr;
    QSpinBox* breakExitNumber = nullptr;

protected:
    bool CanLeave(int page, bool forward) override;
    int NextPageOf(int page) const override;
    void PageShown(int page) override;
    void done(int result) override;

private:
    QWidget* buildWelcome();
    QWidget* buildStart();
    QWidget* buildChannels();
    QWidget* buildStop();
    QWidget* buildBreak();
    QWidget* buildFinish();
    QWidget* withInfo(QWidget* controls);
    void loadFromTask();
    void buildTask();
    void applyEnabling();
    void measureChanged(QListWidgetItem* item);
    void writeChanged(QListWidgetItem* item);
    bool usedByCondition(std::uint32_t bits) const;
    void changed();

    TEDeviceZORVQuery& m_task;
    TEDeviceZORVQueryRecord m_copy;
    bool m_isNew = false;
    bool m_error = false;
    bool m_loading = false;
    bool m_ready = false;  // the pages are built
    QString m_captionBase;
    std::vector<TEmbeddedQuerySensorItem> m_items;
    QLabel* m_info = nullptr;
    QString m_plainInfo;  // what the panel shows, as plain lines
    QLabel* m_infoPicture = nullptr;
    QGroupBox* m_infoBox = nullptr;
    std::vector<QWidget*> m_infoHolders;
};

// The scheme's edit-task hook: runs the editor; true on OK.
bool EditShemeTask(TEmbeddedSheme& sheme, TEmbeddedQuery& query, bool isNew, QWidget* parent = nullptr);
