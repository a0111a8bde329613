/*
 * Fills a model's Qt properties from JSON by name, and turns the mapped ones into a log text or a
 * byte archive and back. Values from a reply and from an archive both go through
 * setDeclaredProperty(), which looks the name up in the meta-object and writes on the main thread.
 * attributeMapDictionary() steers the rest: without a map, setAttributes() walks the keys of the
 * reply, while description() lists no properties and getArchivedData() writes an empty map.
 */
#include "services/BaseModel.h"

#include "platform/core/Dispatch.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>
#include <QJsonObject>
#include <QMetaProperty>
#include <QPointer>
#include <QThread>
#include <QVariantMap>

namespace clawplay {

namespace {

// Index of the declared property `name` of the model's own classes (not QObject's), or -1.
int declaredPropertyIndex(const QObject *object, const QString &name)
{
    if (name.isEmpty())
        return -1;
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty(name.toUtf8().constData());
    // The base's own properties, QObject's included, take the first indexes, so this one test
    // refuses both objectName and the -1 of an unknown name.
    if (index < BaseModel::staticMetaObject.propertyCount())
        return -1;
    return meta->property(index).isWritable() ? index : -1;
}

void writeProperty(QObject *object, int index, const QJsonValue &value)
{
    const QMetaProperty property = object->metaObject()->property(index);
    // A QJsonValue property gets the value wrapped whole, so null and undefined stay distinct;
    // another type gets a plain QVariant, which write() converts where it can.
    if (property.metaType() == QMetaType::fromType<QJsonValue>())
        property.write(object, QVariant::fromValue(value));
    else
        property.write(object, value.toVariant());
}

} // namespace

BaseModel::BaseModel(QObject *parent) : QObject(parent) {}

BaseModel::~BaseModel() = default;

BaseModel *BaseModel::initWithDataDic(const QJsonValue &dataDic)
{
    // This virtual call has to come after construction: made from the base constructor, it would
    // not reach a subclass's override.
    setAttributes(dataDic);
    return this;
}

void BaseModel::setAttributes(const QJsonValue &dataDic)
{
    if (!dataDic.isObject())
        return;
    const QJsonObject object = dataDic.toObject();
    const std::optional<QHash<QString, QString>> map = attributeMapDictionary();
    if (map) {
        // With a map, a mapped key missing from the reply yields an undefined value that
        // overwrites what the property held. Without one, absent keys leave their properties
        // alone.
        for (auto it = map->cbegin(); it != map->cend(); ++it)
            setDeclaredProperty(it.key(), object.value(it.value()));
        return;
    }
    for (auto it = object.begin(); it != object.end(); ++it)
        setDeclaredProperty(it.key(), it.value());
}

bool BaseModel::setDeclaredProperty(const QString &name, const QJsonValue &value)
{
    const int index = declaredPropertyIndex(this, name);
    if (index < 0)
        return false;
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        writeProperty(this, index, value);
        return true;
    }
    // Models are read on the main thread; a model built elsewhere is filled there, later.
    QPointer<BaseModel> guard(this);
    // True is returned although the queued write may not have run yet, so the property can still
    // show its old value. The guard drops the write if the model is deleted first.
    runOnMain([guard, index, value] {
        if (guard)
            writeProperty(guard.data(), index, value);
    });
    return true;
}

std::optional<QHash<QString, QString>> BaseModel::attributeMapDictionary() const
{
    return std::nullopt;
}

QString BaseModel::getSetterSelWithAttibuteName(const QString &attributeName)
{
    if (attributeName.isEmpty())
        return QStringLiteral("set");
    return QStringLiteral("set%1%2").arg(attributeName.left(1).toUpper(), attributeName.mid(1));
}

QString BaseModel::customDescription() const
{
    return {};
}

QString BaseModel::description() const
{
    QString entries;
    if (const auto map = attributeMapDictionary()) {
        for (auto it = map->cbegin(); it != map->cend(); ++it) {
            const QVariant value = property(it.key().toUtf8().constData());
            if (!value.isValid() || (value.metaType() == QMetaType::fromType<QJsonValue>() &&
                                     value.value<QJsonValue>().isUndefined()))
                entries += QStringLiteral(" [%1=nil] ").arg(it.key());
            else
                entries += QStringLiteral(" [%1=%2] ").arg(it.key(), value.toString());
        }
    }
    // "clawplay::ConfigModel" becomes "ConfigModel".
    const QString className =
        QString::fromLatin1(metaObject()->className()).section(QStringLiteral("::"), -1);
    const QString custom = customDescription();
    // The texts go in through one arg() call, so a "%3" inside a property value is not taken for a
    // place marker.
    if (!custom.isEmpty())
        return QStringLiteral("%1:{%2,%3}").arg(className, entries, custom);
    return QStringLiteral("%1:{%2}").arg(className, entries);
}

QByteArray BaseModel::getArchivedData() const
{
    QVariantMap archived;
    if (const auto map = attributeMapDictionary()) {
        for (auto it = map->cbegin(); it != map->cend(); ++it) {
            const QVariant value = property(it.key().toUtf8().constData());
            if (value.isValid())
                archived.insert(it.key(), value);
        }
    }
    QByteArray data;
    // No stream version is set here or in initWithCoder(); setting one in only one of them would
    // make the two disagree on the format.
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream << archived;
    return data;
}

bool BaseModel::initWithCoder(const QByteArray &archive)
{
    QDataStream stream(archive);
    QVariantMap archived;
    stream >> archived;
    // A truncated archive, an empty one included, ends here before any property is touched.
    if (stream.status() != QDataStream::Ok)
        return false;
    if (const auto map = attributeMapDictionary()) {
        for (auto it = map->cbegin(); it != map->cend(); ++it) {
            // A mapped property the archive does not hold keeps its current value.
            if (archived.contains(it.key()))
                setDeclaredProperty(it.key(), QJsonValue::fromVariant(archived.value(it.key())));
        }
    }
    return true;
}

QString BaseModel::cleanString(const QString &text)
{
    QString cleaned = text;
    cleaned.remove(QLatin1Char('\n'));
    cleaned.remove(QLatin1Char('\r'));
    return cleaned.isNull() ? QString(QLatin1String("")) : cleaned;
}

} // namespace clawplay
