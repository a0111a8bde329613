#pragma once

#include "services/BaseModel.h"
#include "widgets/LobbyValues.h"

// One notice of the lobby's banner. `type` says what a tap does ("1" a web page at `details`, "2" the screen
// named by `iosDetails`, "3" nothing, "4" the share page at `iosDetails`), compared by its text form.
class NewContentModel final : public clawplay::BaseModel
{
    Q_OBJECT
    Q_PROPERTY(QJsonValue title READ title WRITE setTitle)
    Q_PROPERTY(QJsonValue picPath READ picPath WRITE setPicPath)
    Q_PROPERTY(QJsonValue type READ type WRITE setType)
    Q_PROPERTY(QJsonValue details READ details WRITE setDetails)
    Q_PROPERTY(QJsonValue iosDetails READ iosDetails WRITE setIosDetails)
    Q_PROPERTY(QJsonValue start READ start WRITE setStart)
    Q_PROPERTY(QJsonValue end READ end WRITE setEnd)
    Q_PROPERTY(QJsonValue status READ status WRITE setStatus)
    Q_PROPERTY(QJsonValue createTime READ createTime WRITE setCreateTime)
    Q_DISABLE_COPY_MOVE(NewContentModel)
public:
    explicit NewContentModel(QObject *parent = nullptr);
    ~NewContentModel() override;

    void setAttributes(const QJsonValue &dataDic) override;
    // The text form of the notice's "id".
    QString newsID() const { return m_newsID; }

private:
    QString m_newsID;

    CLAWPLAY_JSON_PROPERTY(title, Title)
    CLAWPLAY_JSON_PROPERTY(picPath, PicPath)
    CLAWPLAY_JSON_PROPERTY(type, Type)
    CLAWPLAY_JSON_PROPERTY(details, Details)
    CLAWPLAY_JSON_PROPERTY(iosDetails, IosDetails)
    CLAWPLAY_JSON_PROPERTY(start, Start)
    CLAWPLAY_JSON_PROPERTY(end, End)
    CLAWPLAY_JSON_PROPERTY(status, Status)
    CLAWPLAY_JSON_PROPERTY(createTime, CreateTime)
};
