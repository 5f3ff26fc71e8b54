/*
 * Registers the assets resource bundle once, however often init_resources is called.
 */
#include "app/resources.h"

#include <QtGlobal>

static void init_assets() { Q_INIT_RESOURCE(assets); }

namespace tirabel::app {

void init_resources() {
    static const bool done = (init_assets(), true);
    (void)done;
}

}  // namespace tirabel::app
