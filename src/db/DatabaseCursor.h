#pragma once

#include "common/Result.h"

namespace Marrowick {

// A cursor on an open database, as the database's life concerns it (TableCursor is the one kind).
class DatabaseCursor {
public:
    // The connection to a server that went away is closed: let go of the statements prepared on it
    // before it is made again, as the new one would refuse to free them.
    virtual void dropStatements() = 0;
    // A transaction on the database was rolled back: drop pending edits and show again what it holds.
    virtual void followRollback() = 0;
    // The database is about to close: store what is pending and close.
    virtual Status close() = 0;

protected:
    ~DatabaseCursor() = default;
};

} // namespace Marrowick
