#pragma once

namespace backend {

class BackendServer;

// The personal centre's paths: the player's messages (platform notices
// and customer-service messages, their unread count and the read mark), the booking list, the profile
// (avatar picture kept and served back under the picture path, nickname) and feedback.
//
// State keys (all optional; see the seeds): "userMessages" (array of {"id", "toUid", "isSys" (1 platform,
// 0 customer service), "title", "content", "digest", "status" (0 unread), "createTime"}), "appointments"
// (array of {"id", "userId", "roomId", "status", "message", "content", "createTime"}), "advice" (the
// feedback received: {"userId", "content", "screenShot" (bytes, 0 without), "createTime"}), "avatars"
// (uploaded picture name -> user id; the bytes stay in memory).
void registerPersonalApi(BackendServer &server);

} // namespace backend
