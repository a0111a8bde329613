/*
 * Lays products out as a two-column scrolling grid of tappable tiles and reports taps by index.
 * showProducts() builds the tiles through setProducts(), then sizes the frame and highlights the
 * first tile. A tap just emits tileTapped(); moving the highlight is left to setHighlighted(), and
 * productOf() turns the index into a product. Tiles are deleted and rebuilt with each new list,
 * while the products stay owned elsewhere and are watched through guarded pointers.
 */
#include "wallet/ProductTileGrid.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/NamedImage.h"
#include "wallet/ProductModel.h"
#include "wallet/WalletReplies.h"
#include "widgets/TapGesture.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

using namespace clawplay;

// One tile: two centred labels over a background it paints itself from m_highlighted.
class ProductTileGrid::Tile final : public QWidget
{
public:
    Tile(ProductModel *product, QWidget *parent) : QWidget(parent), m_product(product)
    {
        m_first = new QLabel(this);
        m_second = new QLabel(this);
        for (QLabel *label : {m_first, m_second}) {
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignCenter);
        }
        m_first->setFont(boldSystemFont(12));
        m_second->setFont(systemFont(12));
        setCursor(Qt::PointingHandCursor);
        TapGesture::attach(this, [this] {
            if (tapped)
                tapped();
        });
    }

    void setTexts(const QString &first, const QString &second)
    {
        m_first->setText(first);
        m_second->setText(second);
    }
    void setHighlighted(bool highlighted)
    {
        m_highlighted = highlighted;
        m_first->setStyleSheet(highlighted ? QStringLiteral("color: #ffffff;")
                                           : QStringLiteral("color: #333333;"));
        m_second->setStyleSheet(highlighted ? QStringLiteral("color: #ffffff;")
                                            : QStringLiteral("color: #686868;"));
        // The label colours change through their style sheets, but the background is painted by
        // the tile, so it needs its own repaint.
        update();
    }
    bool isHighlighted() const { return m_highlighted; }
    ProductModel *product() const { return m_product; }
    QLabel *firstLine() const { return m_first; }
    std::function<void()> tapped;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        m_first->setGeometry(0, 6, width(), 15);
        m_second->setGeometry(0, 25, width(), 13);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 5, 5);
        // Clipping to the rounded path cuts the corners of both the pattern and the white fill.
        painter.setClipPath(path);
        if (m_highlighted)
            painter.drawTiledPixmap(rect(), NamedImage::pixmap(QStringLiteral("Nav_BgImg.png")));
        else
            painter.fillRect(rect(), Qt::white);
    }

private:
    const QPointer<ProductModel> m_product;
    QLabel *m_first = nullptr;
    QLabel *m_second = nullptr;
    bool m_highlighted = false;
};

ProductTileGrid::ProductTileGrid(QWidget *parent) : PlainScrollArea(QColor(QStringLiteral("#eeeeee")), parent)
{
    setObjectName(QStringLiteral("productTileGrid"));
}

ProductTileGrid::~ProductTileGrid() = default;

// Two rows give 2 * 43 + 15 = 101; no rows give 0, not a negative gap.
int ProductTileGrid::frameHeight(int rows)
{
    return rows <= 0 ? 0 : rows * kTileHeight + (rows - 1) * 15;
}

void ProductTileGrid::setProducts(const QList<ProductModel *> &products, int width, const LineText &firstLine,
                                  const LineText &secondLine)
{
    // Old tiles go first, and the highlight with them, since its index would refer to the deleted
    // set.
    qDeleteAll(m_tiles);
    m_tiles.clear();
    m_highlighted = -1;
    // 69 is three gaps of 23: left, middle and right. On a 375 screen a tile is 153 wide and the
    // columns start at 23 and 199.
    const int tileWidth = (width - 69) / 2;
    // Rounded up, so five products take three rows.
    const int rows = (static_cast<int>(products.size()) + 1) / 2;
    for (int i = 0; i < products.size(); ++i) {
        ProductModel *product = products.at(i);
        auto *tile = new Tile(product, widget());
        tile->setObjectName(QStringLiteral("productTile%1").arg(i));
        tile->setTexts(firstLine(product), secondLine(product));
        tile->setGeometry(23 + (i % 2) * (tileWidth + 23), (i / 2) * kRowStep, tileWidth, kTileHeight);
        tile->setHighlighted(false);
        tile->tapped = [this, i] { Q_EMIT tileTapped(i); };
        // A child added to a parent already on screen stays hidden until shown.
        tile->show();
        m_tiles.append(tile);
    }
    widget()->resize(width, rows <= 0 ? 0 : (rows - 1) * kRowStep + kTileHeight);
}

// The list must hold no null product, as the first line reads the coins of each.
void ProductTileGrid::showProducts(const QList<ProductModel *> &products, int width, int top, int maxHeight,
                                   const LineText &secondLine)
{
    setProducts(
        products, width,
        [](const ProductModel *p) {
            return QStringLiteral("%1 %2").arg(wallet::displayText(p->coins()), QStringLiteral("币"));
        },
        secondLine);
    const int rows = (static_cast<int>(products.size()) + 1) / 2;
    // At maxHeight the frame stops growing and the remaining rows are reached by scrolling.
    setGeometry(0, top, width, std::min(maxHeight, frameHeight(rows)));
    show();
    if (!products.isEmpty())
        setHighlighted(0);
}

ProductModel *ProductTileGrid::productOf(int index) const
{
    // By the tile itself, not by its amount: two products may cost the same, and a price with a fraction
    // matches no whole-yuan amount.
    return index >= 0 && index < m_tiles.size() ? m_tiles.at(index)->product() : nullptr;
}

QWidget *ProductTileGrid::tile(int index) const
{
    return index >= 0 && index < m_tiles.size() ? m_tiles.at(index) : nullptr;
}

void ProductTileGrid::setHighlighted(int index)
{
    for (int i = 0; i < m_tiles.size(); ++i)
        m_tiles.at(i)->setHighlighted(i == index);
    // An index without a tile clears the highlight: with four tiles, 4 or -1 leaves all of them
    // white and stores -1.
    m_highlighted = index >= 0 && index < m_tiles.size() ? index : -1;
}
