#pragma once

#include <QString>

// The customer-service account's application key and tenant id: kept in the plain settings under
// "KF_appkey" and "KF_tenantId"; when nothing is kept yet, taken from the configuration's "otherInfo"
// ("hxAppKey", "hxTenatId"), or from the settings "kefu/appKey" and "kefu/tenantId" when the configuration
// has not arrived (the first launch), then kept.
class SCLoginManager final
{
public:
    static SCLoginManager *shareLoginManager();

    QString appkey();
    QString tenantId();

private:
    SCLoginManager() = default;
};
