#pragma once

#include "widgets/PlainScrollArea.h"

#include <QList>
#include <QString>

#include <functional>

class ProductModel;
class QLabel;

// The product tiles of the recharge and exchange screens: two a row, (W - 69) / 2 by 43 points, 23 apart
// across and 57 from row to row, white with corner radius 5; the highlighted tile is drawn on the bar's
// pattern picture with white text. Each tile stands for its product.
class ProductTileGrid final : public clawplay::PlainScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductTileGrid)
public:
    using LineText = std::function<QString(const ProductModel *)>;

    explicit ProductTileGrid(QWidget *parent = nullptr);
    ~ProductTileGrid() override;

    // Builds one tile per product, in order; `width` is the screen width.
    void setProducts(const QList<ProductModel *> &products, int width, const LineText &firstLine,
                     const LineText &secondLine);
    // The screens' product area: one tile per product with its coins ("N 币") over `secondLine`, placed at
    // `top` of the parent, as high as its rows need but at most `maxHeight`, the first tile highlighted.
    void showProducts(const QList<ProductModel *> &products, int width, int top, int maxHeight,
                      const LineText &secondLine);
    // The product the tile at `index` stands for; nullptr for no tile or a product already gone.
    ProductModel *productOf(int index) const;
    int count() const { return static_cast<int>(m_tiles.size()); }
    QWidget *tile(int index) const;
    // -1 for none.
    int highlighted() const { return m_highlighted; }
    void setHighlighted(int index);
    // The frame height of the grid for `rows` rows.
    static int frameHeight(int rows);

    static constexpr int kTileHeight = 43;
    static constexpr int kRowStep = 57;

Q_SIGNALS:
    void tileTapped(int index);

private:
    class Tile;
    QList<Tile *> m_tiles;
    int m_highlighted = -1;
};
