#pragma once

namespace backend {

class BackendServer;

// Paths for the client's HTTP plumbing: an echo of what the client sent (JSON, query or multipart),
// "FAIL" envelopes with and without a message, a reply that is not an object, and the analytics collector
// with its test view "/__control/analytics", and the stream-report path "manage/streamstatus".
void registerServicesApi(BackendServer &server);

} // namespace backend
