#pragma once

namespace backend {

class BackendServer;

// Launch and sign-in paths: the version check, the device report, the global configuration (with the
// outside-service values wrapped by the server's private key), the advert, phone sign-in and
// registration, WeChat sign-in (and WeChat's own code-for-token endpoint), QQ sign-in, invitation codes
// and sign-out.
//
// State keys (all optional; see the seeds): "users" (array of accounts), "version" (the newest client
// version, its address, whether forced, release notes), "globalConfig" (the configuration groups),
// "tpValues" (the outside-service values before wrapping), "ad" (the launch advert or null),
// "wechat" ({"appId", "appSecret"} that the token endpoint checks when set), "wxCodes" (authorisation
// code -> open id, good for one exchange; or -> {"openId", "reusable": true}, the demo's code that its
// WeChat stand-in hands out at every sign-in), "wxTokens" (access token -> open id, filled by the token
// endpoint), "qqTokens" (QQ access token -> open id), "devices" (the reports received).
//
// The private key is read from $CLAWPLAY_BACKEND_RSA_KEY, else the seed folder's signin-test-key.pem
// (test key material only).
void registerSignIn(BackendServer &server);

} // namespace backend
