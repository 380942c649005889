/*
 * Paints the two card layouts of the measurement list and the strip of group captions above the
 * grid's header. The delegate gets its content through the model's custom roles: card lines to
 * split at the tab, JPEG bytes for the picture, and a flag for the dot on new rows. One flag given
 * to the constructor selects the thumbnail or the wide row, for sizing and painting alike. The
 * strip stores no column layout; it works out its spans from the header at each paint and repaints
 * when the header signals a change.
 */
#include "unitMeasureDataVide_ZORV_Paint.h"

#include "unitMeasureDataVide_ZORV_Model.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>

namespace {
constexpr int kPad = 4;
// Has to match the number of lines CardLines returns.
constexpr int kCardLines = 12;
constexpr int kLeftLines = 7;
constexpr int kThumbLines = 7;  // a thumbnail shows the lines that have a value, at most these  // the extended grid: measurement lines left, owner and object right

// Thumbnails are decoded once and kept in the bounded pixmap cache, so memory stays flat however
// many measurements the list holds.
QPixmap thumbnail(const QModelIndex& index)
{
    const QByteArray bytes = index.data(TMeasureListModel::kPictureRole).toByteArray();
    if (bytes.isEmpty()) return {};
    // The key comes from the picture's bytes and not from the row, so sorting keeps the entries
    // usable and a changed picture gets a key of its own.
    const QString key = QStringLiteral("mlv:%1:%2").arg(qHash(bytes)).arg(bytes.size());
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) return pixmap;
    // Nothing is cached when decoding fails, so the next paint tries again.
    if (!pixmap.loadFromData(bytes, "JPEG")) return {};
    // The aspect ratio is kept, so one side may stay short: 266 x 100 becomes 133 x 50, and paint
    // centres it in the frame.
    pixmap = pixmap.scaled(TMeasureCardDelegate::kPictureWidth, TMeasureCardDelegate::kPictureHeight, Qt::KeepAspectRatio,
                           Qt::SmoothTransformation);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}
}  // namespace

TMeasureCardDelegate::TMeasureCardDelegate(bool thumbnail, QObject* parent) : QStyledItemDelegate(parent), m_thumbnail(thumbnail) {}

QSize TMeasureCardDelegate::CellSize(const QFont& font) const
{
    const QFontMetrics fm(font);
    if (m_thumbnail) return {kThumbWidth, kPad + kPictureHeight + kPad + kThumbLines * fm.height() + kPad};
    return {kPictureWidth * 5, kPad + kLeftLines * fm.height() + kPad};
}

QSize TMeasureCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    QSize size = CellSize(option.font);
    // The wide row follows the widget's width but keeps at least half of its nominal 665 pixels: a
    // widget 1000 wide gives 976, one 300 wide gives 332.
    if (!m_thumbnail && option.widget) size.setWidth(std::max(size.width() / 2, option.widget->width() - 24));
    return size;
}

void TMeasureCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // initStyleOption fills in the cell's display data; it is cleared because the card draws its
    // own text and picture over the style's panel.
    opt.text.clear();
    opt.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    // The view uses one painter for many cells, so the pen, brush and font changed below must be
    // restored at the end.
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor dim = selected ? text : option.palette.color(QPalette::PlaceholderText);
    const QRect r = option.rect.adjusted(kPad, kPad, -kPad, -kPad);
    const QFontMetrics fm(option.font);
    const QStringList lines = index.data(TMeasureListModel::kCardRole).toStringList();
    const bool fresh = index.data(TMeasureListModel::kNewRole).toBool();

    auto drawLines = [&](QRect area, int first, int count, bool withCaptions) {
        // Captions take at most half of the area, so a narrow row still has room for values.
        const int captionWidth = withCaptions ? std::min(area.width() / 2, fm.horizontalAdvance(QStringLiteral("Каналы измерений: "))) : 0;
        int y = area.top();
        int drawn = 0;
        for (int i = first; i < first + count && i < lines.size(); ++i) {
            const QString caption = lines[i].section(QLatin1Char('\t'), 0, 0);
            const QString value = lines[i].section(QLatin1Char('\t'), 1);
            // Without captions (thumbnails) an empty value would only leave a gap.
            if (!withCaptions && value.isEmpty()) continue;
            if (!withCaptions && ++drawn > kThumbLines) break;
            QFont font = option.font;
            font.setBold(i == 0);
            painter->setFont(font);
            if (withCaptions) {
                painter->setPen(dim);
                painter->drawText(QRect(area.left(), y, captionWidth, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                                  fm.elidedText(caption + QLatin1Char(':'), Qt::ElideRight, captionWidth));
            }
            painter->setPen(text);
            const QRect valueRect(area.left() + captionWidth, y, area.width() - captionWidth, fm.height());
            // Measured with the font in use, because fm describes the plain one and would cut the
            // bold name at the wrong place.
            painter->drawText(valueRect, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(font).elidedText(value, Qt::ElideRight, valueRect.width()));
            y += fm.height();
        }
    };

    if (m_thumbnail) {
        const QRect pictureRect(r.left() + (r.width() - kPictureWidth) / 2, r.top(), kPictureWidth, kPictureHeight);
        const QPixmap pixmap = thumbnail(index);
        painter->setPen(option.palette.color(QPalette::Mid));
        // A one-pixel outline covers one pixel more than the rectangle's width and height, hence
        // the -1.
        painter->drawRect(pictureRect.adjusted(0, 0, -1, -1));
        if (!pixmap.isNull()) {
            const QPoint at(pictureRect.left() + (kPictureWidth - pixmap.width()) / 2, pictureRect.top() + (kPictureHeight - pixmap.height()) / 2);
            painter->drawPixmap(at, pixmap);
        } else {
            painter->setPen(dim);
            // Without a picture the frame holds the row's mark, which is empty for a row that
            // loaded fine.
            painter->drawText(pictureRect, Qt::AlignCenter, index.data(TMeasureListModel::kMarkRole).toString());
        }
        if (fresh) {
            painter->setBrush(QColor(66, 133, 244));
            painter->setPen(Qt::NoPen);
            painter->drawEllipse(QRect(pictureRect.right() - 12, pictureRect.top() + 4, 8, 8));
        }
        // Values only: the cell is narrow; the name first, in bold.
        drawLines(QRect(r.left(), pictureRect.bottom() + kPad, r.width(), r.height()), 0, kCardLines, false);
        // Drawn last so that it lies over the picture and text, and inset by 1 so that the
        // two-pixel pen stays inside the cell.
        if (option.state & QStyle::State_HasFocus || selected) {
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
            painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
        }
    } else {
        const int half = r.width() / 2;
        // The 12 pixels on the left are kept free for the dot, which is 8 wide and centred on the
        // first text line.
        drawLines(QRect(r.left() + 12, r.top(), half - 12, r.height()), 0, kLeftLines, true);
        drawLines(QRect(r.left() + half, r.top(), r.width() - half, r.height()), kLeftLines, kCardLines - kLeftLines, true);
        if (fresh) {
            painter->setBrush(QColor(66, 133, 244));
            painter->setPen(Qt::NoPen);
            painter->drawEllipse(QRect(r.left(), r.top() + fm.height() / 2 - 4, 8, 8));
        }
    }
    painter->restore();
}

TColumnGroupStrip::TColumnGroupStrip(QHeaderView* header, std::function<QString(int)> groupOf, QWidget* parent)
    : QWidget(parent), m_header(header), m_groupOf(std::move(groupOf))
{
    // Resizing, moving or re-laying the header's sections does not repaint this widget by itself.
    // update() is enough, since paintEvent computes the spans again.
    connect(header, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::sectionMoved, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TColumnGroupStrip::sizeHint() const { return {100, fontMetrics().height() + 8}; }

std::vector<TColumnGroupStrip::TSpan> TColumnGroupStrip::Spans() const
{
    // Runs in visual order, so `first` is a visual position and not a logical section. Captions A,
    // A, B give {0, 2, A} and {2, 1, B}; dragging B between the two A columns gives three spans.
    std::vector<TSpan> spans;
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int section = m_header->logicalIndex(visual);
        const QString caption = m_groupOf(section);
        if (!spans.empty() && spans.back().caption == caption) ++spans.back().count;
        else spans.push_back({visual, 1, caption});
    }
    return spans;
}

void TColumnGroupStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    // The strip sits where the grid's viewport starts: sections are placed by the header's offset.
    const int origin = m_header->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
    for (const TSpan& span : Spans()) {
        // This position already includes the horizontal scroll, so it can be negative and the
        // captions slide along with the grid. The sections of a span are adjacent, so their sizes
        // add up to its width.
        int left = m_header->sectionViewportPosition(m_header->logicalIndex(span.first));
        int width = 0;
        for (int i = span.first; i < span.first + span.count; ++i) width += m_header->sectionSize(m_header->logicalIndex(i));
        const QRect cell(origin + left, 0, width, height());
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::ButtonText));
        QFont bold = font();
        bold.setBold(true);
        painter.setFont(bold);
        // The 8 is the 4-pixel margin on both sides.
        painter.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignCenter, QFontMetrics(bold).elidedText(span.caption, Qt::ElideRight, width - 8));
    }
}
