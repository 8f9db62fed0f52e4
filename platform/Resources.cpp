/*
 * Registers the built-in resources once, on the first call.
 */
#include "platform/Resources.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE cannot be used inside a namespace, hence this function at file scope.
static void RegisterMarlResources()
{
    Q_INIT_RESOURCE(marl);
}

namespace platform
{
void InitResources()
{
    static const bool done = (RegisterMarlResources(), true);
    (void)done;
}
} // namespace platform
