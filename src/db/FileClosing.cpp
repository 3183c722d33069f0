/*
 * Gives the single FileClosing instance, made on first use, for listeners.
 */
#include "db/FileClosing.h"

namespace Marrowick {

FileClosing& FileClosing::notices() {
    static FileClosing instance;
    return instance;
}

} // namespace Marrowick
