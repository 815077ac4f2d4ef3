/*
 * Builds the default session configuration from the struct's own default values and the shared URL
 * cache.
 */
#include "Platform/Net/URLSessionConfiguration.h"

#include "Platform/Net/URLCache.h"

namespace qz {

URLSessionConfiguration URLSessionConfiguration::defaultConfiguration() {
    URLSessionConfiguration configuration;
    configuration.urlCache = URLCache::shared();
    return configuration;
}

} // namespace qz
