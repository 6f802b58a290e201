#pragma once
// Paths of the values zorvit reads from service instance credentials
// (keys separated by "/", as ResolveJSONPath takes them).

namespace zorvit::cf::constants {

inline constexpr const char* ZorvitUaaURI = "uri";
inline constexpr const char* ZorvitUaaIssuerID = "issuerId";
inline constexpr const char* ZorvitAcsOauthScopes = "zone/oauth-scope";
inline constexpr const char* ZorvitAssetOauthScopes = "zone/oauth-scope";
inline constexpr const char* ZorvitAnalyticsCatalogOauthScopes = "zone-oauth-scope";
inline constexpr const char* ZorvitAnalyticsRuntimeOauthScopes = "zone-oauth-scope";
inline constexpr const char* ZorvitTimeseriesIngestOauthScopes = "ingest/zone-token-scopes";
inline constexpr const char* ZorvitTimeseriesQueryOauthScopes = "query/zone-token-scopes";
inline constexpr const char* WorkflowHTTPHeaderValue = "http-header-value";

}  // namespace zorvit::cf::constants
