/*
 * Holds the stored values as macro lists, so that declarations, definitions and the choice of
 * store come from one place. The user passes a macro as X, and each entry expands through it:
 * DataUtil.h declares the accessors this way, and DataUtil.cpp defines them and collects the
 * secure keys. The key texts are the names under which values are stored, so changing one makes
 * the value saved under the old name unreachable. A getter may appear in only one of the first two
 * lists, or its accessors would be declared twice. The player list names setters alone, and each
 * must exist in one of the other two.
 */
#pragma once

// Every value of the settings store: getter, setter, key. Keys are fixed and case-sensitive; they are not
// always the getter's name. Credentials are marked SECURE and live in the secure store.
// clang-format off
#define CLAWPLAY_DATAUTIL_PLAIN_KEYS(X) \
    X(maintaining, setMaintaining, "serverStatus") \
    X(serverPath, setServerPath, "severPath") \
    X(socketPath, setSocketPath, "socketPath") \
    X(avatarPath, setAvatarPath, "avatarPath") \
    X(payServerPath, setPayServerPath, "payserverpath") \
    X(netVersionInfo, setNetVersionInfo, "netVersionInfo") \
    X(isShowVersionUpdate, setIsShowVersionUpdate, "isShowUpdateVersion") \
    X(configMsg, setConfigMsg, "configMsg") \
    X(adDic, setAdDic, "adDic") \
    X(isAdTurnBack, setisAdTurnBack, "isAdTurnBack") \
    X(autoLoginType, setAutoLoginType, "autoLoginType") \
    X(userID, setUserID, "userID") \
    X(userName, setUserName, "username") \
    X(inputUserName, setInputUserName, "inputUserName") \
    X(nickName, setNickName, "nickName") \
    X(avatar, setAvatar, "avatar") \
    X(remainCoins, setRemainCoins, "remainCoins") \
    X(scores, setScores, "scores") \
    X(wealthLevel, setWealthLevel, "wealthLevel") \
    X(invitationCode, setInvitationCode, "invigationcode") \
    X(curUserIsTurnInvigationCtrl, setCurUserIsTurnInvigationCtrl, "curUserIsTurnInvigaCtrl") \
    X(userSkipInvitedMsg, setUserSkipInvitedMsg, "userSkipInviteMsg") \
    X(userRewardInfo, setUserRewardInfo, "userRewardInfo") \
    X(wxOpenID, setWxOpenID, "wxopenid") \
    X(wxAppId, setWxAppId, "WXID") \
    X(qqAppID, setQQAppID, "QQID") \
    X(sinaAppId, setSinaAppId, "SINAID") \
    X(curUserBgmSwitch, setCurUserBgmSwitch, "curUserBgmSwitch") \
    X(curUserVoiceSwitch, setCurUserVoiceSwitch, "curUserVoiceSwitch") \
    X(curAppointmentCost, setCurAppointmentCost, "curAppointmentCost") \
    X(curFiveMessages, setCurFiveMessages, "curFiveMsgs") \
    X(unSendMsg, setUnSendMsg, "unSendMsg") \
    X(isNeedShowGuidePage, setIsNeedShowGuidePage, "isNeedShowGuidePage") \
    X(isNeedShowChatGuidePage, setIsNeedShowChatGuidePage, "isNeedShowChatGuidePage") \
    X(isNeedShowAppointmentTip, setIsNeedShowAppointmentTip, "isNeedShowAppointmentTip") \
    X(userSelectDoll, setUserSelectDoll, "userSelectDoll") \
    X(curUserAddressInfo, setCurUserAddressInfo, "curUserAddressInfo") \
    X(curUserNeedPostFeeCoins, setCurUserNeedPostFeeCoins, "curUserNeedPostFeeCoins") \
    X(curUserNeedPostFeeScores, setCurUserNeedPostFeeScores, "curUserNeedPostFeeScores") \
    X(needWealth, setNeedWealth, "needWealth") \
    X(cellPhone, setCellPhone, "cellPhone") \
    X(isUserWeekStar, setIsUserWeekStar, "isUserWeekStar") \
    X(appstoreUrl, setAppstoreUrl, "appstoreUrl") \
    X(pushToken, setPushToken, "pushToken") \
    X(isGetUserWeekStarInfo, setIsGetUserWeekStarInfo, "isGetUserWeekStarInfo") \
    X(availableRecharge, setAvailableRecharge, "availableRecharge") \
    X(rechargeActivity, setRechargeActivity, "rechargeActivity") \
    X(hasInputDevice, setHasInputDevice, "hasInputDevice") \
    X(speechEngine, setSpeechEngine, "speechEngine") \
    X(selectGlass, setSelectGlass, "selectGlass") \
    X(unitySelectAnchorInfo, setUnitySelectAnchorInfo, "unitySelectAnchorInfo") \
    X(unitySelectRoomInfo, setUnitySelectRoomInfo, "unitySelectRoomInfo") \
    X(unityLoadScene, setUnityLoadScene, "unityLoadScene") \
    X(sceneFromUnity, setSceneFromUnity, "sceneFromUnity") \
    X(gotoVR, setGotoVR, "gotoVR") \
    X(isCopySuccess, setIsCopySuccess, "isCopySuccess") \
    X(financeInfo, setFinanceInfo, "financeInfo") \
    X(giftMsg, setGiftMsg, "giftMsg") \
    X(curPage, setCurPage, "curPage") \
    X(curRow, setCurRow, "curRow") \
    X(newNextExp, setNewNextExp, "newNextExp") \
    X(newCurrentExp, setNewCurrentExp, "newCurrentExp") \
    X(newPreviousExp, setNewPreviousExp, "newPreviousExp") \
    X(gradeConfig, setGradeConfig, "gradeConfig") \
    X(notCurLinkState, setNotCurLinkState, "noteCurLinkState") \
    X(isNeedResetTurnToIndex, setIsNeedResetTurnToIndex, "isNeedResetTurnToIndex") \
    X(channelTag, setChannelTag, "channelTag") \
    X(streamJson, setStreamJson, "streamJson") \
    X(publicIPAddress, setPublicIPAddress, "publicIPAddress")

// An entry here does two things: X(uuid, setUuid, "uuid") gives uuid() and setUuid(), and puts
// "uuid" among the keys that DataUtil sends to the secure store. Moving an entry over from the
// plain list also carries its saved value along, because DataUtil::defaults() moves any listed key
// it finds in the plain file. The opposite move does not: the value would then be looked up in the
// plain store only. Being listed here does not empty a value at sign-out; a credential of the
// player needs its setter in the player list as well.
#define CLAWPLAY_DATAUTIL_SECURE_KEYS(X) \
    X(uuid, setUuid, "uuid") \
    X(autoLoginMsg, setAutoLoginMsg, "autoLoginMsg") \
    X(inputPassword, setInputPassword, "inputPassWord") \
    X(wxAccessToken, setWxAccessToken, "wxaccessToken") \
    X(wxRefreshToken, setWxRefreshToken, "wxrefreshtoken") \
    X(easemobPassword, setEasemobPassword, "easemobPassword") \
    X(wxAppKey, setWxAppKey, "WXKEY") \
    X(qqAppKey, setQQAppKey, "QQKEY") \
    X(sinaAppKey, setSinaAppKey, "SINAKEY") \
    X(qomziPayId, setQomziPayId, "QOMZIPAYID")

// The values that belong to the signed-in player, by setter: sign-out empties every one of them, so that
// nothing of one player (session, figures, typed texts, addresses) is left for the next one. The session
// comes first, in the order the sign-out has always cleared it.
#define CLAWPLAY_DATAUTIL_PLAYER_KEYS(X) \
    X(setUserID) X(setUuid) X(setWxOpenID) X(setWxAccessToken) X(setWxRefreshToken) X(setAutoLoginMsg) \
    X(setAutoLoginType) X(setInputPassword) X(setInputUserName) X(setUserName) X(setNickName) X(setAvatar) \
    X(setRemainCoins) X(setScores) X(setWealthLevel) X(setInvitationCode) X(setUserRewardInfo) \
    X(setCurUserIsTurnInvigationCtrl) X(setCellPhone) X(setNeedWealth) X(setIsUserWeekStar) \
    X(setIsGetUserWeekStarInfo) X(setUnSendMsg) X(setCurFiveMessages) X(setCurAppointmentCost) \
    X(setUserSelectDoll) X(setCurUserAddressInfo) X(setCurUserNeedPostFeeCoins) \
    X(setCurUserNeedPostFeeScores) X(setFinanceInfo) X(setGiftMsg) X(setNewNextExp) X(setNewCurrentExp) \
    X(setNewPreviousExp)
// clang-format on
