/*
 * Picks the storage backend by the prefix of the database URL and throws StoreError for a prefix
 * it does not know.
 */
#include "server/storage.h"

namespace server {

std::unique_ptr<GameStore> openStore(const std::string& url, int connections) {
    if (url.rfind("sqlite:", 0) == 0) {
        // Skips the 7 characters of the prefix.
        std::string path = url.substr(7);
        if (path.empty()) throw StoreError("--db sqlite: needs a file name");
        return openSqliteStore(path);
    }
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0)
        return openPostgresStore(url, connections);
    throw StoreError("--db takes sqlite:PATH or postgresql://..., not \"" + url + "\"");
}

}  // namespace server
