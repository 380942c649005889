#pragma once
// The drawing of the measurement list: the card of the extended grid and of the thumbnails, and the
// strip of column-group captions above the grid's header.
#include <QStyledItemDelegate>
#include <functional>
#include <vector>
#include <QWidget>

class QHeaderView;

class TMeasureCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kThumbWidth = 149;   // a thumbnail cell; the columns are the width div this
    static constexpr int kPictureWidth = 133;
    static constexpr int kPictureHeight = 100;

    // `thumbnail`: picture on top and the lines below; otherwise the extended grid's row.
    TMeasureCardDelegate(bool thumbnail, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize CellSize(const QFont& font) const;

private:
    bool m_thumbnail;
};

class TColumnGroupStrip : public QWidget {
    Q_OBJECT
public:
    // `groupOf(section)`: the caption of the section's group; neighbours with equal captions join.
    TColumnGroupStrip(QHeaderView* header, std::function<QString(int section)> groupOf, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The caption spans as drawn: the first section, the number of sections, the caption.
    struct TSpan {
        int first;
        int count;
        QString caption;
    };
    std::vector<TSpan> Spans() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHeaderView* m_header;
    std::function<QString(int)> m_groupOf;
};
