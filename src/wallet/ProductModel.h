/*
 * Carries one product's raw JSON values behind Qt properties; the setters neither convert nor
 * check, so code that shows or calculates with a price or coin count deals with the type itself.
 */
#pragma once

#include "services/BaseModel.h"

#include <QJsonValue>

// One product of "coin/order/product/info": recharge products (price in whole yuan) or points-exchange
// products (price in points); values as delivered.
class ProductModel final : public clawplay::BaseModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductModel)
    Q_PROPERTY(QJsonValue productId READ productId WRITE setProductId)
    Q_PROPERTY(QJsonValue price READ price WRITE setPrice)
    Q_PROPERTY(QJsonValue coins READ coins WRITE setCoins)
public:
    explicit ProductModel(QObject *parent = nullptr);
    ~ProductModel() override;

    QJsonValue productId() const { return m_productId; }
    void setProductId(const QJsonValue &value) { m_productId = value; }
    QJsonValue price() const { return m_price; }
    void setPrice(const QJsonValue &value) { m_price = value; }
    QJsonValue coins() const { return m_coins; }
    void setCoins(const QJsonValue &value) { m_coins = value; }

private:
    // Undefined marks a value that was not set, which differs from a JSON null that was delivered.
    QJsonValue m_productId{QJsonValue::Undefined};
    QJsonValue m_price{QJsonValue::Undefined};
    QJsonValue m_coins{QJsonValue::Undefined};
};
