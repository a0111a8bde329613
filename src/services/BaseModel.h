#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QObject>

#include <optional>

namespace clawplay {

// Base of every model filled from a JSON object of a reply. A subclass declares one Qt property per key it
// wants, named exactly like the key and of type QJsonValue, so that values stay as delivered (a number
// stays a number, null stays null):
//     Q_PROPERTY(QJsonValue roomId READ roomId WRITE setRoomId)
// Keys without such a property are ignored. Properties are written on the main thread: at once when
// filled there, else queued to it. Subclasses copy nested objects and keys that cannot be property names
// ("id") themselves, by overriding setAttributes() and calling the base first.
class BaseModel : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BaseModel)
public:
    explicit BaseModel(QObject *parent = nullptr);
    ~BaseModel() override;

    // setAttributes() with the object; anything but an object leaves the model empty. Returns this.
    BaseModel *initWithDataDic(const QJsonValue &dataDic);
    virtual void setAttributes(const QJsonValue &dataDic);

    // Property name -> JSON key; none in the base, which then maps every key to the property of its name.
    virtual std::optional<QHash<QString, QString>> attributeMapDictionary() const;
    // "set" + the name's first character upper-cased + the rest (the setter a key fills).
    static QString getSetterSelWithAttibuteName(const QString &attributeName);
    virtual QString customDescription() const;
    QString description() const;

    // Keyed archive of the mapped properties (none without a map).
    QByteArray getArchivedData() const;
    bool initWithCoder(const QByteArray &archive);
    // The text without "\n" and "\r"; the empty text for nothing.
    static QString cleanString(const QString &text);

    // Builds a model of type T from a reply object.
    template <typename T> static T *create(const QJsonValue &dataDic, QObject *parent = nullptr)
    {
        auto *model = new T(parent);
        model->initWithDataDic(dataDic);
        return model;
    }

protected:
    // Writes one declared property with the value as delivered (main thread, see above).
    bool setDeclaredProperty(const QString &name, const QJsonValue &value);
};

} // namespace clawplay
