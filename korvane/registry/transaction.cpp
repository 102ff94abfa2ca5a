/*
 * Keeps one backend transaction per object: a failed begin leaves it closed, commit ends it once,
 * and destruction commits too.
 */
#include "korvane/registry/registry.h"

namespace korvane {

registry_transaction::registry_transaction() {
    status_ = backend_begin_transaction();
    open_ = status_ == error_success;
}

registry_transaction::~registry_transaction() {
    commit();
}

long registry_transaction::commit() {
    if (!open_) return 0;
    open_ = false;
    return backend_end_transaction();
}

}  // namespace korvane
