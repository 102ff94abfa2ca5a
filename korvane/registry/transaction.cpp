/*
 * Registry transactions nest through a shared depth count: only the object that finds it at zero
 * begins the backend transaction, and only that object ends it.
 */
#include "korvane/registry/registry.h"

namespace korvane {

namespace {
int transaction_depth = 0;
}  // namespace

registry_transaction::registry_transaction() {
    if (transaction_depth++ > 0) return;
    status_ = backend_begin_transaction();
    outermost_ = status_ == error_success;
}

registry_transaction::~registry_transaction() {
    --transaction_depth;
    commit();
}

long registry_transaction::commit() {
    if (!outermost_) return 0;
    // Cleared first, so the destructor after an explicit commit ends nothing twice.
    outermost_ = false;
    return backend_end_transaction();
}

}  // namespace korvane
